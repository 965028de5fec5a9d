#pragma once
// Test helpers of the site-file modules: reading the members of a file set,
// and writing site listings of given files.

#include <cstdint>
#include <map>
#include <string>

#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Difference/FileSetRecords.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Trust/FileListWriter.h"

using SiteFiles = std::map<std::string, std::string>;

inline std::string Sha1Hex(const std::string& content) {
    return ComputeHash(ConstData(content), GetSHA1Digest()).ToHex();
}

// The members of a compressed file set by name; the end is verified.
inline SiteFiles FileSetMembers(const FileLocation& path) {
    FileReadingPath file(path);
    CompressedFileReader reader(file);
    SiteFiles members;
    FileSetRecordHeader header;
    while (ReadFileSetRecordHeader(reader, header)) {
        std::string data(header.size, '\0');
        reader.ReadExactly(MutableData(data.data(), data.size()));
        members[header.name] = data;
    }
    reader.VerifyEnd();
    return members;
}

struct TestListingOptions {
    std::uint32_t version = 1;
    ManyVersion manyVersion;
    // Give each entry the cache name "<sha1>.sha1" and a URL.
    bool cacheNames = false;
    // Give each entry the URL of this prefix and its name.
    std::string urlPrefix;
    // Give each entry this time.
    bool timed = false;
    Instant time;
};

// An unsigned listing with the header naming the files with their sizes and
// digests.
inline std::string MakeTestListing(const FileListHeader& header, const SiteFiles& files,
                                   const TestListingOptions& options) {
    std::string text;
    StringReceiver sink(text);
    FileListWriter writer(sink);
    writer.Begin(header);
    for (const auto& [name, content] : files) {
        FileListEntry entry;
        entry.name = name;
        entry.type = "FILE";
        entry.size = static_cast<std::uint32_t>(content.size());
        entry.sha1 = ComputeHash(ConstData(content), GetSHA1Digest());
        if (options.cacheNames) {
            entry.alternativeURLName = Sha1Hex(content) + ".sha1";
            entry.url = "http://server/site/" + name;
        }
        if (!options.urlPrefix.empty()) entry.url = options.urlPrefix + name;
        entry.hasModified = options.timed;
        entry.modified = options.time;
        writer.AddEntry(entry);
    }
    writer.End();
    return text;
}

inline std::string MakeTestListing(const SiteFiles& files, const TestListingOptions& options = {}) {
    FileListHeader header;
    header.version = options.version;
    header.sourceVersions = options.manyVersion;
    return MakeTestListing(header, files, options);
}
