/*
 * Packs the plain files of one directory into a file set. Each file passes a row of filters
 * (bookkeeping name, path length, known time, name and size limits), then gets a record header and
 * streams its bytes to one or two receivers: the compressed file and, for a diff site, the
 * uncompressed twin. The time table decides membership, so it has to be filled before the write;
 * LoadListingTimes can fill it from a directory's own listing. The outputs take their names in the
 * commits at the very end, after the end record and the end of the compressed stream.
 */
#include "RootServer/FileSets/DirectoryFileSet.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "RootServer/FileSets/CreateFileSetError.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextFormat.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Difference/FileSetRecords.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Trust/STDFileList.h"

namespace {

constexpr std::size_t kMaximumPathLength = 260;
constexpr std::size_t kContentChunk = 32768;
// Sizes are tested with >=, so 0xFFFFFFFE is the largest that passes and the cast to 32 bits in
// the record header loses nothing.
constexpr std::uint64_t kLargestMember = 0xFFFFFFFFull;

// The plain files directly in a directory, in listing order.
std::vector<FileItem> PlainFiles(const FileLocation& directory) {
    std::vector<FileItem> files;
    for (DirectoryIterator entry(directory, "*"); entry.IsValid(); entry.Next()) {
        if (entry->IsRegularFile()) files.push_back(*entry);
    }
    return files;
}

// Sends exactly `size` bytes of the file to the receivers: a file that
// changes meanwhile must not put more or fewer bytes into a record than its
// header announces.
void SendContent(const FileLocation& path, std::uint64_t size, const std::vector<DataReceiver*>& outputs) {
    FileReadingPath file(path);
    std::vector<char> buffer(kContentChunk);
    std::uint64_t position = 0;
    while (position < size) {
        // The last chunk is cut to what remains: 100000 bytes go out as three chunks of 32768 and
        // one of 1696.
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - position));
        const std::size_t count = file.ReadAt(position, MutableData(buffer.data(), wanted));
        // The header has already announced the size, so a file that shrank cannot be finished; the
        // exception ends the whole set before its commit.
        if (count == 0) throw EndOfFileError(38);
        for (DataReceiver* output : outputs) output->Receive(ConstData(buffer.data(), count));
        position += count;
    }
    file.Close();
}

bool BeginsWith(ConstData text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.view().substr(0, prefix.size()) == prefix;
}

bool BeginsWithIgnoringCase(ConstData text, std::string_view prefix) {
    // The length test has to come first: the ConstData spans prefix.size() bytes and would reach
    // past the end of a shorter name.
    return text.size() >= prefix.size() && EqualsIgnoringCase(ConstData(text.begin, prefix.size()), prefix);
}

}  // namespace

bool IsBookkeepingName(ConstData name) { return BeginsWith(name, "__"); }

bool IsPlainFileName(ConstData name) {
    const std::string_view text = name.view();
    if (text.empty() || text == "." || text == "..") return false;
    // The explicit length 3 keeps the zero byte in the search set; without it the literal would
    // end before it.
    return text.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string BaseName(ConstData path) {
    const std::string_view text = path.view();
    const std::size_t slash = text.find_last_of("/\\");
    // "sub\inner.txt" gives "inner.txt"; a path ending in a separator gives an empty text, which
    // IsPlainFileName refuses.
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

void WriteDirectoryFileSet(const FileLocation& directory, const FileLocation& output, const TimeTable& times,
                           FileSetForm form) {
    const bool diffSite = form == FileSetForm::DiffSite;
    ReplacementFile compressedFile(output);
    CompressedFileWriter compressed(compressedFile.GetFile());
    std::unique_ptr<ReplacementFile> twinFile;
    std::unique_ptr<FileDataSink> twin;
    if (diffSite) {
        twinFile = std::make_unique<ReplacementFile>(FileLocation(output.str() + "u"));
        twin = std::make_unique<FileDataSink>(twinFile->GetFile(), 0, 1);
    }
    std::vector<DataReceiver*> outputs = {&compressed};
    if (twin) outputs.push_back(twin.get());

    for (const FileItem& file : PlainFiles(directory)) {
        const std::string name = file.GetName();
        const ConstData nameData(name);
        const bool differenceMember = BeginsWithIgnoringCase(nameData, kDifferenceMemberPrefix);
        // Drops "__" names from both forms, except that difference members stay in a diff site.
        if (IsBookkeepingName(nameData) && !(diffSite && differenceMember)) continue;
        const FileLocation path = FileLocation::FileLocationJoin(directory, name.c_str());
        // Tested before the time lookup, so an overlong path fails the set even when the file has
        // no time and would be left out.
        if (path.str().size() > kMaximumPathLength) {
            throw CreateFileSetError(FormatToString(
                "New file location \"%s\" in FileSet creation longer than maximum path length.\n", path.GetText()));
        }
        std::optional<std::string> timeText = times.Lookup(nameData);
        // A time under the member's own name wins; otherwise the 6 characters of the prefix are
        // cut, so "__dif_changed.txt" looks up "changed.txt".
        if (!timeText && differenceMember) {
            timeText = times.Lookup(ConstData(name.data() + 6, name.size() - 6));
        }
        if (!timeText) continue;
        const std::uint64_t size = file.GetSize();
        if (name.size() > 255 || size >= kLargestMember) {
            throw CreateFileSetError(FormatToString("File \"%s\" cannot be held in a file set.\n", path.GetText()));
        }
        for (DataReceiver* target : outputs) {
            WriteFileSetRecordHeader(*target, nameData, ConstData(*timeText), static_cast<std::uint32_t>(size), false);
        }
        SendContent(path, size, outputs);
    }
    for (DataReceiver* target : outputs) WriteFileSetEnd(*target);
    // The compressed stream must be ended before its file is committed, or the renamed file would
    // lack its tail.
    compressed.End();
    compressedFile.Commit();
    if (twinFile) twinFile->Commit();
}

std::map<std::string, std::string> MakeDigestMap(const FileLocation& directory) {
    std::map<std::string, std::string> digests;
    for (const FileItem& file : PlainFiles(directory)) {
        digests[file.GetName()] = ComputeFileHash(file.GetLocation(), GetSHA1Digest()).ToHex();
    }
    return digests;
}

void LoadListingTimes(const FileLocation& directory, TimeTable& times) {
    // Cleared before the listing is looked for, so a directory without one gives an empty table,
    // not the pairs of an earlier call.
    times.Clear();
    const FileLocation listing = FileLocation::FileLocationJoin(directory, "__sdirlist");
    if (!FileItem::FileItemAt(listing).IsFound()) return;
    STDFileList list(FileListEntries::AllFiles);
    ReadSiteFileList(listing, list);
    for (const STDFileListEntry& entry : list.GetEntries()) {
        if (entry.hasTime) times.Add(entry.name, FormatInstant(entry.time, 0));
    }
}
