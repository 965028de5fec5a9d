/*
 * Builds the paths uploads are stored under and creates the folders on the way, so callers can
 * open or move files there at once. The hash folder comes first, and the partial file and computer
 * folders are then derived from it.
 */
#include "RootServer/Upload/UploadPaths.h"

#include <string>

#include "RootServer/Upload/UploadSettings.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileItem.h"

namespace {

// Creates the folder and any missing folders above it: the configured
// folders may lie below an installation root that nothing has laid out yet.
void EnsureDirectoryPath(const FileLocation& folder) {
    FileItem item;
    // The climb stops at the first folder that exists; missing ones are then created from the top
    // down as the calls return.
    if (folder.IsEmpty() || item.Find(folder)) {
        EnsureDirectoryExists(folder);
        return;
    }
    const FileLocation parent = folder.GetDirectory();
    // A topmost folder may be its own parent, and without this comparison the recursion would not
    // end.
    if (!parent.IsEmpty() && FileLocation::Differs(parent, folder)) {
        EnsureDirectoryPath(parent);
    }
    EnsureDirectoryExists(folder);
}

}  // namespace

FileLocation GetUploadDirectory(const Stringy& hashType, const Stringy& webName) {
    if (webName.Length() != 0) {
        const FileLocation root = GetUploadServerRoot();
        EnsureDirectoryPath(root);
        // The hash type plays no part here: published uploads of every type share this folder.
        const FileLocation folder = FileLocation::FileLocationJoin(root, kPublishedUploadsFolder);
        EnsureDirectoryExists(folder);
        return folder;
    }
    const FileLocation buffer = GetUploadBufferDirectory();
    EnsureDirectoryPath(buffer);
    const FileLocation folder = FileLocation::FileLocationJoin(buffer, hashType.GetText());
    EnsureDirectoryExists(folder);
    return folder;
}

FileLocation GetPartialUploadPath(const FileLocation& hashFolder, const Stringy& hashValue) {
    // The prefix keeps unfinished data apart from the finished file: "_ab12" becomes "ab12" only
    // after its hash matches.
    return FileLocation::FileLocationJoin(hashFolder, (std::string("_") + hashValue.GetText()).c_str());
}

std::uint64_t GetFileSizeOrZero(const FileLocation& path) {
    FileItem item;
    // A missing partial file counts as size 0, so a first range starting at 0 is accepted.
    return item.Find(path) ? item.GetSize() : 0;
}

FileLocation GetComputerFolder(std::uint32_t computerNumber, const FileLocation& hashFolder) {
    // The count is at least 1, so the modulo is defined. With a count of 100, computer 1234 goes
    // to 34\1234; another count can select another bucket.
    const std::uint32_t bucket = computerNumber % GetComputerFolderCount();
    const FileLocation bucketFolder = FileLocation::FileLocationJoin(hashFolder, std::to_string(bucket).c_str());
    EnsureDirectoryExists(bucketFolder);
    const FileLocation folder = FileLocation::FileLocationJoin(bucketFolder, std::to_string(computerNumber).c_str());
    EnsureDirectoryExists(folder);
    return folder;
}
