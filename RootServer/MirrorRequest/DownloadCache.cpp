#include "RootServer/MirrorRequest/DownloadCache.h"

#include "RootServer/DownloadIndex/DownloadIndex.h"
#include "RootServer/DownloadTransfer/DownloadHash.h"
#include "RootServer/MirrorRequest/DownloadCacheInternal.h"
#include "RootServer/MirrorRequest/DownloadMirrorSettings.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "RootServer/MirrorRequest/MirrorFileHelpers.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"

namespace {

using mirror_files::Exists;
using mirror_files::Join;

std::string Sha1OfFile(const FileLocation& file) { return ComputeFileHash(file, GetSHA1Digest()).ToHex(); }

// Copies a local file found by the URL index into the cache under its own
// SHA-1; the hash when it worked.
bool LinkFromUrlIndex(const DownloadItem& item, const FileLocation& cacheDirectory, std::string& hash) {
    const std::string local = DownloadIndex::The().FindFileByUrl(item.url);
    if (local.empty()) return false;
    hash = Sha1OfFile(FileLocation(local));
    const FileLocation target = Join(cacheDirectory, hash);
    try {
        CopyFileReplacing(FileLocation(local), target);
        return true;
    } catch (...) {
        DeleteFileOrDirectoryIfPresent(target);
        return false;
    }
}

bool LinkFromSha1Index(const std::string& hash, const FileLocation& cacheFile) {
    const std::string local = DownloadIndex::The().FindFileBySha1(hash);
    if (local.empty()) return false;
    try {
        CopyFileReplacing(FileLocation(local), cacheFile);
        return true;
    } catch (...) {
        DeleteFileOrDirectoryIfPresent(cacheFile);
        return false;
    }
}

void WriteSlot(FileWritingPath* pending, std::size_t index, std::uint32_t value) {
    if (!pending) return;
    try {
        const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                               static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
        pending->WriteAt(4ULL * index, ConstData(bytes, 4));
    } catch (const FileIOError&) {
        static LogRateLimit limit;
        GatherLogCurrentException(limit, "Unable to write a size into " + pending->GetLocation().GetSystemPath());
    }
}

}  // namespace

bool CheckHash(const FileLocation& file) {
    if (!EqualsIgnoringCase(ConstData(file.GetDirectory().GetLeafName()), ConstData("sha1"))) return false;
    return EqualsIgnoringCase(ConstData(Sha1OfFile(file)), ConstData(file.GetLeafName()));
}

void WriteCacheError(const std::string& storeDirectory, const FileLocation& cacheFile) {
    const std::string name = cacheFile.GetLeafName();
    const std::string line = FormatInstant(GetCurrentInstant(), GetLocalUTCOffset()) +
                             ": Failed CheckHash for cached file " + name + ".  Deleting file from cache.\n";
    FileWritingPath log;
    log.OpenAlways(Join(FileLocation(storeDirectory), "cacheerror_" + name));
    log.WriteAt(log.GetSize(), ConstData(line));
    log.Close();
}

std::uint32_t LinkCachedFiles(FileWritingPath* pending, const FileLocation& actionDirectory,
                              const DownloadItemList& job, const std::string& storeDirectory, bool record) {
    std::uint32_t missing = 0;
    const bool urlIndex = DownloadMirrorSettings::HasUrlIndex();
    const bool sha1Index = DownloadMirrorSettings::HasSha1Index();
    // The folders are made once per request, not looked for again per item.
    std::string ensuredAlgorithm;
    for (std::size_t i = 0; i < job.Count(); ++i) {
        const DownloadItem& item = job[i];
        const std::string algorithm = item.hashAlgorithm.empty() ? "sha1" : item.hashAlgorithm;
        const FileLocation cacheDirectory = Join(FileLocation(storeDirectory), algorithm);
        if (ensuredAlgorithm != algorithm) {
            EnsureDirectoryExists(FileLocation(storeDirectory));
            EnsureDirectoryExists(cacheDirectory);
            ensuredAlgorithm = algorithm;
        }
        std::uint32_t size = 0;
        bool found = false;
        std::string hash;
        if (!IsHashValueGiven(item.hashValue)) {
            found = urlIndex && LinkFromUrlIndex(item, cacheDirectory, hash);
        } else if (IsWellFormedHashValue(algorithm, item.hashValue)) {
            hash = item.hashValue;
            const FileLocation cacheFile = Join(cacheDirectory, hash);
            found = Exists(cacheFile);
            if (!found && urlIndex) {
                std::string indexed;
                found = LinkFromUrlIndex(item, cacheDirectory, indexed) && Exists(cacheFile);
            }
            if (!found && sha1Index) found = LinkFromSha1Index(hash, cacheFile) && Exists(cacheFile);
        }
        if (found) {
            const FileLocation cacheFile = Join(cacheDirectory, hash);
            if (!CheckHash(cacheFile)) {
                try {
                    WriteCacheError(storeDirectory, cacheFile);
                } catch (const FileIOError&) {
                    GatherLogCurrentException("Unable to record the damaged cache file " + cacheFile.GetSystemPath() +
                                              " in " + storeDirectory);
                }
                try {
                    DeleteFileOrDirectoryIfPresent(cacheFile);
                } catch (const FileIOError&) {
                    GatherLogCurrentException("Unable to delete the damaged cache file " + cacheFile.GetSystemPath());
                }
                found = false;
            } else if (record) {
                const FileLocation marker = Join(actionDirectory, "sha1_" + std::to_string(i + 1) + "_" + hash);
                try {
                    FileWriter created(marker);
                    created.Close();
                    FileItem cached;
                    cached.Find(cacheFile);
                    size = cached.GetSize() > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(cached.GetSize());
                } catch (...) {
                    try {
                        DeleteFileOrDirectoryIfPresent(Join(actionDirectory, std::to_string(i + 1)));
                        DeleteFileOrDirectoryIfPresent(marker);
                    } catch (const FileIOError&) {
                        GatherLogCurrentException("Unable to delete download " + std::to_string(i + 1) + " of " +
                                                  actionDirectory.GetSystemPath() + " or its marker");
                    }
                    found = false;
                }
            }
        }
        if (!found) {
            ++missing;
            size = 0;
        }
        if (record) WriteSlot(pending, i, size);
    }
    return missing;
}
