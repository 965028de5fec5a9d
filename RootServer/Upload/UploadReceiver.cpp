#include "RootServer/Upload/UploadReceiver.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "RootServer/Archive/ArchiveNames.h"
#include "RootServer/Archive/ExtractArchive.h"
#include "RootServer/Results/BufferDirCounter.h"
#include "RootServer/Upload/UploadManager.h"
#include "RootServer/Upload/UploadPaths.h"
#include "RootServer/Upload/UploadSettings.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Trust/STDFileList.h"

namespace {

constexpr std::size_t kBodyBufferSize = 1024;

// The partial files being written just now. Two requests for the same upload
// never write at once: the second writes nothing and reports the size the
// server holds, as for a range that does not start at the end.
class PartialFileClaims {
public:
    bool TryClaim(const std::string& path) {
        const std::lock_guard<std::mutex> lock(mutex_);
        return claimed_.insert(path).second;
    }
    void Release(const std::string& path) {
        const std::lock_guard<std::mutex> lock(mutex_);
        claimed_.erase(path);
    }

private:
    std::mutex mutex_;
    std::set<std::string> claimed_;
};

PartialFileClaims& Claims() {
    static PartialFileClaims claims;
    return claims;
}

class PartialFileClaim {
public:
    explicit PartialFileClaim(const FileLocation& partial)
        : path_(partial.GetSystemPath()), held_(Claims().TryClaim(path_)) {}
    ~PartialFileClaim() {
        if (held_) {
            Claims().Release(path_);
        }
    }
    PartialFileClaim(const PartialFileClaim&) = delete;
    PartialFileClaim& operator=(const PartialFileClaim&) = delete;
    bool IsHeld() const { return held_; }

private:
    std::string path_;
    bool held_;
};

// Appends the next (end - start + 1) body bytes to the partial file at start.
void AppendRange(ClientWriter& client, const FileLocation& partial, std::uint64_t start, std::uint64_t length) {
    FileWritingPath file;
    file.OpenAlways(partial);
    FileWriter writer(file, start);
    std::array<char, kBodyBufferSize> buffer{};
    std::uint64_t remaining = length;
    while (remaining > 0) {
        std::size_t bytesRead = 0;
        // A body that ends before the range does is a lost connection too:
        // waiting for more would never end.
        if (!client.Read(buffer.data(), buffer.size(), bytesRead) || bytesRead == 0) {
            throw ExceptionPL("Failed to read data from client (probably the connection was lost).\n");
        }
        if (bytesRead > remaining) {
            // Only the announced range reaches the file.
            writer.Write(ConstData(buffer.data(), static_cast<std::size_t>(remaining)));
            file.Close();
            throw ExceptionPL("Client sent more data than it said it would.\n");
        }
        writer.Write(ConstData(buffer.data(), bytesRead));
        remaining -= bytesRead;
    }
    file.Close();
}

bool HashMatches(const FileLocation& partial, const Stringy& hashType, const Stringy& hashValue) {
    if (!EqualsIgnoringCase(hashType.GetData(), ConstData("sha1"))) {
        return false;
    }
    const std::string computed = ComputeFileHash(partial, GetSHA1Digest()).ToHex();
    return EqualsIgnoringCase(ConstData(computed), hashValue.GetData());
}

// What lies at a path, links not followed.
enum class EntryKind { None, Folder, File, Other };

EntryKind KindAt(const FileLocation& path) {
    struct stat status {};
    if (::lstat(path.GetSystemPath().c_str(), &status) != 0) {
        return EntryKind::None;
    }
    if (S_ISDIR(status.st_mode)) {
        return EntryKind::Folder;
    }
    return S_ISREG(status.st_mode) ? EntryKind::File : EntryKind::Other;
}

[[noreturn]] void RefusePublication() {
    throw ExceptionPL("the published file would replace a file outside the upload folder.");
}

// A complete upload meant for the upload manager on a server without parent:
// an archive of one computer's files, unpacked into that computer's folder.
void UnpackIntoComputerFolder(const FileLocation& complete, const FileLocation& hashFolder, const Stringy& hashValue) {
    const FileLocation unpacking =
        FileLocation::FileLocationJoin(hashFolder, (std::string("dir") + hashValue.GetText()).c_str());
    EnsureDirectoryExists(unpacking);
    try {
        const std::uint32_t limit = GetCompressedFileMaxSize();
        ExtractArchive(complete, unpacking, limit != 0, limit);
        SyncComputerFolder(unpacking, hashFolder);
        DeleteExistingFile(complete);
    } catch (...) {
        // The complete file stays for whoever looks into the failure.
        LogIgnoredFailure("Could not unpack the upload " + complete.GetSystemPath() + " into " +
                          hashFolder.GetSystemPath());
    }
    try {
        DeleteDirectoryTree(unpacking);
    } catch (const FileIOError&) {
        LogIgnoredFailure("Could not delete the unpacking folder " + unpacking.GetSystemPath());
    }
}

// A complete upload with a web name: published below the upload folder and
// copied into the download cache under its SHA-1.
void Publish(const FileLocation& partial, const FileLocation& hashFolder, const Stringy& hashValue,
             const Stringy& webName) {
    const FileLocation folder = FileLocation::FileLocationJoin(hashFolder, hashValue.GetText());
    const FileLocation target = FileLocation::FileLocationJoin(folder, webName.GetText());
    // Only plain folders lead to the file, and only an earlier published
    // file may be replaced: never a link, nor whatever a link points to.
    if (KindAt(hashFolder) != EntryKind::Folder) {
        RefusePublication();
    }
    const EntryKind folderKind = KindAt(folder);
    if (folderKind != EntryKind::None && folderKind != EntryKind::Folder) {
        RefusePublication();
    }
    EnsureDirectoryExists(folder);
    const EntryKind targetKind = KindAt(target);
    if (targetKind != EntryKind::None && targetKind != EntryKind::File) {
        RefusePublication();
    }
    MoveFileReplacing(partial, target);

    try {
        const FileLocation cache = GetDownloadContentLocation();
        if (!cache.IsEmpty()) {
            const FileLocation copy =
                FileLocation::FileLocationJoin(FileLocation::FileLocationJoin(cache, "sha1"), hashValue.GetText());
            if (KindAt(copy) == EntryKind::None) {
                CopyFileNew(target, copy);
            }
        }
    } catch (...) {
        // The cache copy is a convenience; the publication stands without it.
        static LogRateLimit limit;
        LogIgnoredFailure(limit,
                          "Could not copy the published file " + target.GetSystemPath() + " into the download cache");
    }
}

// The counter of the folder an upload lands in.
BufferDirCounter& CounterOf(const Stringy& webName) {
    return webName.Length() == 0 ? UploadBufferDirCounter() : PublishedUploadsDirCounter();
}

}  // namespace

std::uint64_t StoreUploadedRange(ClientWriter& client, std::int64_t start, std::int64_t end, std::int64_t total,
                                 const Stringy& hashType, const Stringy& hashValue, const Stringy& webName) {
    const FileLocation hashFolder = GetUploadDirectory(hashType, webName);
    const FileLocation partial = GetPartialUploadPath(hashFolder, hashValue);
    const PartialFileClaim claim(partial);
    std::uint64_t size = GetFileSizeOrZero(partial);
    if (!claim.IsHeld()) {
        // Another request is writing this upload now.
        return size;
    }

    if (size == static_cast<std::uint64_t>(start)) {
        const std::uint64_t length = static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(start) + 1;
        // The range's bytes are held against the folder's size limit while
        // they are written: a partial file grows only while the folder has room.
        BufferDirCounter& counter = CounterOf(webName);
        if (!counter.TryReserve(hashFolder, length, GetUploadBufferMaxSize())) throw UploadBufferFull();
        const BufferReservation reservation(counter, length);
        // The counter takes the partial file's new size before the
        // reservation goes, whatever its change notification's delay.
        const auto noteSize = [&] {
            if (KindAt(partial) == EntryKind::File)
                counter.NoteFileSize(hashFolder, partial.GetLeafName(), GetFileSizeOrZero(partial));
        };
        try {
            AppendRange(client, partial, size, length);
        } catch (...) {
            noteSize();
            throw;
        }
        noteSize();
        size = GetFileSizeOrZero(partial);
    }

    if (size == static_cast<std::uint64_t>(total)) {
        if (!HashMatches(partial, hashType, hashValue)) {
            // The bytes are wrong somewhere: drop them, so the upload can
            // start over, and answer a failure.
            DeleteFileOrDirectoryIfPresent(partial);
            throw ExceptionPL("SHA1 check failed.");
        }
        if (webName.Length() == 0) {
            const FileLocation complete = FileLocation::FileLocationJoin(hashFolder, hashValue.GetText());
            MoveFileReplacing(partial, complete);
            // Counted at once under its new name, before the partial file's
            // bytes go below, as for a publication.
            CounterOf(webName).NoteFileSize(hashFolder, hashValue.GetText(), size);
            if (GetUploadManagerInstance() == nullptr) {
                UnpackIntoComputerFolder(complete, hashFolder, hashValue);
            }
        } else {
            Publish(partial, hashFolder, hashValue, webName);
            // The published file's bytes count from now on, before the
            // partial file's go below: the next upload's check must not see
            // the folder emptier than it is while the change notifications
            // of the new subfolder are still on their way. The subfolder is
            // an entry of its own, counted with no size.
            BufferDirCounter& published = CounterOf(webName);
            published.NoteFileSize(hashFolder, hashValue.GetText(), 0);
            published.NoteFileSize(hashFolder, std::string(hashValue.GetText()) + "/" + webName.GetText(), size);
        }
        DeleteFileOrDirectoryIfPresent(partial);
        // The upload is no longer under way when the answer names the rate
        // shared among those that are.
        CounterOf(webName).NoteFileGone(hashFolder, partial.GetLeafName());
    }
    return size;
}

bool IsUploadBufferOverloaded(const Stringy& hashType, const Stringy& hashValue, const Stringy& webName) {
    const FileLocation hashFolder = GetUploadDirectory(hashType, webName);
    if (KindAt(GetPartialUploadPath(hashFolder, hashValue)) != EntryKind::None) {
        return false;
    }
    return CounterOf(webName).IsOverloaded(hashFolder, GetUploadBufferMaxCount(), GetUploadBufferMaxSize());
}

void SyncComputerFolder(const FileLocation& unpackingFolder, const FileLocation& hashFolder) {
    try {
        const FileLocation index = FileLocation::FileLocationJoin(unpackingFolder, "Index.txt");
        if (KindAt(unpackingFolder) != EntryKind::Folder || KindAt(index) != EntryKind::File) {
            return;
        }
        STDFileList list(FileListEntries::AllFiles);
        ReadSiteFileList(index, list);
        // The computer number is a decimal number, so its folder stays
        // inside the hash folder whatever the list claims.
        const FileLocation folder = GetComputerFolder(list.GetUniqueID(), hashFolder);

        std::vector<std::string> names;
        for (DirectoryIterator entries(unpackingFolder); entries.IsValid(); entries.Next()) {
            if (KindAt(entries->GetLocation()) == EntryKind::File) {
                names.push_back(entries->GetName());
            }
        }
        for (const std::string& name : names) {
            MoveFileReplacing(FileLocation::FileLocationJoin(unpackingFolder, name.c_str()),
                              FileLocation::FileLocationJoin(folder, name.c_str()));
        }

        std::vector<std::string> unlisted;
        for (DirectoryIterator entries(folder); entries.IsValid(); entries.Next()) {
            const std::string name = entries->GetName();
            if (name == "." || name == ".." || KindAt(entries->GetLocation()) == EntryKind::Folder) {
                continue;
            }
            if (!IsReservedUploadName(name.c_str()) && list.FindEntry(ConstData(name)) == nullptr) {
                unlisted.push_back(name);
            }
        }
        for (const std::string& name : unlisted) {
            DeleteExistingFile(FileLocation::FileLocationJoin(folder, name.c_str()));
        }
    } catch (...) {
        LogIgnoredFailure("Could not bring the computer folder in " + hashFolder.GetSystemPath() +
                          " in line with its file list");
    }
}
