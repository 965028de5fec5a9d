/*
 * Reads, writes, sends and compares files in one call each, opening the file and closing it again
 * within the call. Reads name their offset explicitly, so the functions here keep track of the
 * position themselves. Errors pass to the caller except in FilesIdentical, which turns them into
 * false.
 */
#include "Sharewell/Files/WholeFiles.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/WholeFilesInternal.h"

namespace {

constexpr std::size_t kCompareBlockSize = 2048;

}  // namespace

std::string ReadFileToString(const FileLocation& location) {
    FileReadingPath file(location);
    std::string content;
    content.resize(static_cast<std::size_t>(file.GetSize()));
    std::size_t filled = file.ReadAt(0, MutableData(content.data(), content.size()));
    // Cuts off the unread tail if the file shrank after its size was taken.
    content.resize(filled);
    // The file may have grown since its size was read.
    char more[65536];
    // Goes on from the bytes already held until a read returns 0, so a file whose size was
    // reported as 0 is still read to its end.
    while (std::size_t count = file.ReadAt(filled, MutableData(more, sizeof more))) {
        content.append(more, count);
        filled += count;
    }
    file.Close();
    return content;
}

StringPL ReadFileToText(const FileLocation& location) { return StringPL(ReadFileToString(location)); }

void WriteBytesToFile(ConstData bytes, const FileLocation& location) {
    FileWritingPath file(location);
    file.WriteAt(0, bytes);
    file.Close();
}

void SendFileToReceiver(const FileLocation& location, DataReceiver& receiver) {
    FileReadingPath file(location);
    FileContentMaker(file).Send(receiver);
    file.Close();
}

bool FilesIdentical(const FileLocation& first, const FileLocation& second) {
    try {
        FileItem firstItem;
        FileItem secondItem;
        // Existence is settled before opening: a failed open would land in the catch block and
        // make two missing files count as different.
        const bool firstExists = firstItem.Find(first);
        const bool secondExists = secondItem.Find(second);
        if (!firstExists || !secondExists) {
            return firstExists == secondExists;
        }
        FileReadingPath firstFile(first);
        FileReadingPath secondFile(second);
        const std::uint64_t size = firstFile.GetSize();
        if (size != secondFile.GetSize()) {
            return false;
        }
        char firstBlock[kCompareBlockSize];
        char secondBlock[kCompareBlockSize];
        // For two files of 5000 bytes the blocks start at 0, 2048 and 4096, and the last holds 904
        // bytes. Empty files skip the loop and are identical.
        for (std::uint64_t position = 0; position < size; position += kCompareBlockSize) {
            const std::size_t firstCount = firstFile.ReadAt(position, MutableData(firstBlock, sizeof firstBlock));
            const std::size_t secondCount = secondFile.ReadAt(position, MutableData(secondBlock, sizeof secondBlock));
            // The counts are compared first, so memcmp looks only at bytes that were read into
            // both blocks.
            if (firstCount != secondCount || std::memcmp(firstBlock, secondBlock, firstCount) != 0) {
                return false;
            }
            if (firstCount < kCompareBlockSize) {
                break;
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}
