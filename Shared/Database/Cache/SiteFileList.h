#pragma once
// The record of the object files written into a site's directory: a text file
// beside the directory (for site S under base D, the directory D\S and the
// list D\S.dat), one line per file:
//
//     ID TAB version TAB name TAB md5-hex TAB seconds TAB CR LF
//
// (the version as "1,2" with trailing zero components dropped, "0" for the
// zero version; the creation time as seconds since 1970, low 32 bits).

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Time/ZonedTime.h"
#include "Sharewell/Trust/ManyVersion.h"

struct SiteFileListEntry {
    std::uint32_t ID = 0;
    ManyVersion Version;
    std::string Name;
    HashValue Digest;
    ZonedTime CreationTime;
};

class SiteFileList {
public:
    // Loads the list; a list file that cannot be opened gives an empty list.
    // A line whose ID is not a number raises NotANumeral; a line whose ID is
    // written other than canonically (such as "00"), or whose version text
    // reads as zero without being "0", is skipped.
    SiteFileList(const FileLocation& listFile, const FileLocation& siteDirectory);

    const std::vector<SiteFileListEntry>& GetEntries() const { return entries_; }
    const FileLocation& GetSiteDirectory() const { return directory_; }
    const FileLocation& GetListFile() const { return listFile_; }

    // True when the first entry of that ID, version and creation time names a
    // file that is still on disk with the digest recorded for it.
    bool IsFileCurrent(std::uint32_t id, const ManyVersion& version, const ZonedTime& creationTime) const;
    // Replaces the entries of the ID by one at the end, with the MD5 of the
    // file as it is now (a missing file raises the file error).
    void AddEntry(std::uint32_t id, const ManyVersion& version, const std::string& fileName,
                  const ZonedTime& creationTime);
    void RemoveEntry(std::uint32_t id);
    // Writes the list to a temporary file beside it, flushes it and renames
    // it over the list, so a crash leaves the old list or the new one. False
    // when the list could not be written.
    bool Save() const;

private:
    FileLocation listFile_;
    FileLocation directory_;
    std::vector<SiteFileListEntry> entries_;
};

// Deletes the directories (and ".dat" lists) of older decorations of a site
// name found by the pattern: for "ActionSite__3", "ActionSite__0" to
// "ActionSite__2" go (ignoring case), "ActionSite" and "ActionSite__3" stay.
// A name without decoration, or decoration 0, deletes nothing. True when
// something was deleted.
bool RemoveStaleSiteCacheFiles(const FileLocation& directory, const std::string& pattern, const std::string& siteName);
