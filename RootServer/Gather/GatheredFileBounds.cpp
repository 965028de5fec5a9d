/*
 * Works out byte limits from a site's file list and the configured listing limit, and applies a
 * given limit while a compressed file is expanded. What ExpandCompressedWithin throws past its
 * limit, or on bad input, DescribeRefusal turns into wording for a log line. Both functions that
 * write a file go through ReplacementFile and commit last, so an exception on the way leaves the
 * target uncommitted.
 */
#include "RootServer/Gather/GatheredFileBounds.h"

#include <exception>

#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "Sharewell/Compressed/CompressedFileErrors.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Trust/STDFileList.h"

namespace {

// A bundle record's name, time and size fields take less than this beside
// the name; the compressed format's header and blocks less than the fixed
// room per list.
constexpr std::uint64_t kRecordRoom = 128;
constexpr std::uint64_t kListRoom = 64 * 1024;

}  // namespace

// One 1000-byte file with a 10-character name gives 65536 + 1000 + 10 + 128 = 66674, doubled to
// 133348. An empty list still gets 131072.
std::uint64_t ContentBound(const STDFileList& list) {
    std::uint64_t bytes = kListRoom;
    for (const STDFileListEntry& entry : list.GetEntries()) bytes += entry.size + entry.name.size() + kRecordRoom;
    return 2 * bytes;
}

// The content bound also shows whether the signed size may have wrapped: a site of 5 GiB would be
// signed as 1 GiB.
std::uint64_t FullSiteBound(const STDFileList& list) {
    const std::uint32_t signedSize = list.GetFullSiteURLSize();
    const std::uint64_t content = ContentBound(list);
    // The listing signs the low 32 bits of the size: of a site that may be
    // larger, it does not tell the size.
    if (signedSize == 0 || content > 0xFFFFFFFFull) return content;
    return signedSize;
}

// Widened before the shift, since 4096 MB is already 2^32 bytes.
std::uint64_t ListingBound() { return static_cast<std::uint64_t>(GetListingLimitMB()) << 20; }

std::string ListingBoundText() {
    return "_VNTGather_Download_ListingLimitMB (" + std::to_string(GetListingLimitMB()) + " MB)";
}

void ExpandCompressedWithin(const FileLocation& compressed, const FileLocation& target, std::uint64_t limit) {
    FileReadingPath source(compressed);
    CompressedFileReader reader(source);
    // Must be set before the payload is sent below, or the expansion would run unbounded.
    reader.SetLengthLimit(limit);
    ReplacementFile file(target, ReplacementFile::Flush::Deferred);
    FileDataSink sink(file.GetFile(), 0, 1);
    SendCompressedPayloadToReceiver(reader, sink);
    file.Commit();
}

std::string DescribeRefusal(const std::string& limitText) {
    try {
        // Rethrows the exception being handled, so this may only be called from within a catch
        // handler; with none active, the program terminates. Handlers are tried from the top, so
        // specific types stay above general ones.
        throw;
    } catch (const UntrustedByteLimitExceeded&) {
        return "it expands to more than " + limitText;
    } catch (const FileStartingBytesNotRecognized&) {
        return "it is not a compressed file";
    } catch (const UnexpectedEndOfCompressedFile&) {
        return "it is cut short";
    } catch (const EndOfFileError&) {
        return "it is cut short";
    } catch (const FormatError&) {
        return "it is damaged (its stream, records or checksum do not hold)";
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

void WriteCompressedCopy(const FileLocation& source, const FileLocation& target) {
    ReplacementFile file(target);
    CompressedFileWriter writer(file.GetFile());
    SendFileToReceiver(source, writer);
    file.Commit();
}

void DeleteRefusedFile(const FileLocation& file) {
    try {
        // Only file I/O errors are logged and dropped here; other exceptions reach the caller.
        DeleteFileOrDirectoryIfPresent(file);
    } catch (const FileIOError&) {
        GatherLogCurrentException("Unable to delete the refused file " + file.GetSystemPath());
    }
}
