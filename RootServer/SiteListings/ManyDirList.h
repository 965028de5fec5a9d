#pragma once
// A site's many-directory listing: the signed listings of the servers that
// publish the site, each with its ManyVersion, kept so that no listing is
// dominated by the ones ahead of it, and written as one multipart/mixed
// message whose "Source-Versions" header holds the combined ManyVersion.

#include <list>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Trust/ManyVersion.h"

// The ManyVersion in a listing's header ("Source-versions"); components not
// given are 0. The listing may be signed or not; its signature is not
// checked here. NotAFileList and the MIME reader's errors pass through.
ManyVersion GetListingVersion(ConstData listing);

class STDFileList;

// Reads a many-directory listing file (or a single listing) into a site file
// list: the entries of every listing, highest version first, a name taken
// from the first listing that has it; the header of the highest listing with
// the combined ManyVersion. Signatures are not checked. File and reader
// errors pass through; a file with no listing in it raises NotAFileList.
void ReadManyVersionListing(const FileLocation& path, STDFileList& list);

class ManyDirList {
public:
    struct Entry {
        ManyVersion version;
        std::string listing;  // the listing's bytes, unchanged
    };

    // The deepest nesting of multipart/mixed messages Parse follows; listings
    // nested deeper are passed over.
    static constexpr int kMaximumNesting = 10;

    // Adds a listing of the version unless the versions ahead of its place
    // together dominate it (every component at least as high): false then,
    // and the list is unchanged. Entries behind it that the versions up to
    // them now dominate are removed.
    bool Add(ConstData listing, const ManyVersion& version);
    // Add with the version the listing names (GetListingVersion).
    bool AddListing(ConstData listing);

    // Adds every listing of a text: a multipart/mixed message is followed
    // into its parts (nested ones too), any other message is one listing.
    // True when at least one listing was added.
    bool Parse(ConstData text);
    // Reads the whole file and parses it; file errors pass through.
    bool ReadFile(const FileLocation& path);

    // One entry: its bytes unchanged. Otherwise "MIME-Version", "Content-Type"
    // (multipart/mixed with a boundary no listing contains), "Date" (now, local
    // time with its offset), "Source-Versions" (the combined version) and one
    // part per entry, highest first. Begins and ends the receiver.
    void Write(DataReceiver& output) const;

    void Clear();

    // The component-wise maximum of every entry's version.
    const ManyVersion& GetManyVersion() const { return combined_; }
    // Highest version first.
    const std::list<Entry>& GetEntries() const { return entries_; }

private:
    std::list<Entry> entries_;
    ManyVersion combined_;
};
