#include "RootServer/SiteFileUtilities/SiteFileUtilities.h"

#include <algorithm>
#include <vector>

#include "RootServer/FileSets/DirectoryFileSet.h"
#include "RootServer/SiteListings/ManyDirList.h"
#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Difference/DifferenceWriter.h"
#include "Sharewell/Difference/MakeDifference.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/URL/URLInfo.h"

namespace {

FileLocation CacheDirectory(const FileLocation& contentLocation, const char* name) {
    const FileLocation directory = FileLocation::FileLocationJoin(contentLocation, name);
    EnsureDirectoryExists(directory);
    return directory;
}

std::vector<FileItem> PlainFiles(const FileLocation& directory) {
    std::vector<FileItem> files;
    for (DirectoryIterator entry(directory, "*"); entry.IsValid(); entry.Next()) {
        if (entry->IsRegularFile()) files.push_back(*entry);
    }
    return files;
}

}  // namespace

FileLocation GetGatherCacheDirectory(const FileLocation& contentLocation) {
    return CacheDirectory(contentLocation, "GatherCache");
}

FileLocation GetDiffCacheDirectory(const FileLocation& contentLocation) {
    return CacheDirectory(contentLocation, "DiffCache");
}

void CopySiteFiles(const FileLocation& source, const FileLocation& target, bool includeDoubleUnderscore) {
    for (const FileItem& file : PlainFiles(source)) {
        const std::string name = file.GetName();
        if (IsBookkeepingName(ConstData(name)) && !includeDoubleUnderscore) continue;
        CopyFileReplacing(file.GetLocation(), FileLocation::FileLocationJoin(target, name.c_str()));
    }
}

void CopySiteFilesBySha1(const FileLocation& source, const FileLocation& store, bool includeDoubleUnderscore) {
    for (const FileItem& file : PlainFiles(source)) {
        const std::string name = file.GetName();
        if (IsBookkeepingName(ConstData(name))) {
            if (includeDoubleUnderscore) {
                CopyFileReplacing(file.GetLocation(), FileLocation::FileLocationJoin(store, name.c_str()));
            }
            continue;
        }
        const std::string cacheName = ComputeFileHash(file.GetLocation(), GetSHA1Digest()).ToHex() + ".sha1";
        const FileLocation target = FileLocation::FileLocationJoin(store, cacheName.c_str());
        if (!FileItem::FileItemAt(target).IsFound()) CopyFileReplacing(file.GetLocation(), target);
    }
}

void TrimDiffCache(const FileLocation& contentLocation, std::uint32_t limitMB) {
    std::vector<FileItem> files = PlainFiles(GetDiffCacheDirectory(contentLocation));
    std::uint64_t total = 0;
    for (const FileItem& file : files) total += file.GetSize();
    if (total <= std::uint64_t{limitMB} * 1048576) return;
    std::stable_sort(files.begin(), files.end(),
                     [](const FileItem& a, const FileItem& b) { return a.GetLastWriteTime() < b.GetLastWriteTime(); });
    const std::uint64_t target = std::uint64_t{limitMB} * 786432;
    for (const FileItem& file : files) {
        if (total <= target) break;
        DeleteFileOrDirectoryIfPresent(file.GetLocation());
        total -= file.GetSize();
    }
}

void MakeDifferenceFile(const FileLocation& oldFile, const FileLocation& newFile, const FileLocation& difference) {
    FileReader oldReader(oldFile);
    FileReader newReader(newFile);
    ReplacementFile output(difference);
    FileDataSink sink(output.GetFile(), 0, 1);
    DifferenceWriter writer(sink);
    MakeDifference(newReader, oldReader, writer);
    output.Commit();
}

ManyVersion MergeDirectoryListings(const FileLocation& listingA, const FileLocation& listingB,
                                   const FileLocation& output) {
    ManyDirList list;
    list.ReadFile(listingA);
    list.ReadFile(listingB);
    ReplacementFile file(output);
    FileDataSink sink(file.GetFile(), 0, 1);
    list.Write(sink);
    file.Commit();
    return list.GetManyVersion();
}

std::string GetURLFileName(ConstData url) {
    const URLInfo info(url);
    const ConstData path = info.HasPath() ? info.GetPath() : ConstData();
    const std::string_view text = path.view();
    const std::size_t slash = text.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
    return URLDecodeStringPL(ConstData(name)).str();
}
