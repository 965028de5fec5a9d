/*
 * Takes a site from its current version to a newly gathered one. ReadBundle, shared by both bundle
 * readers, writes records into the temporary folder without comparing the results with the list.
 * That falls to UnverifiedEntries, which hashes the files NeedsGathering asks for;
 * CommitGatheredFiles checks no digest itself, so a caller must first see that result come back
 * empty. The commit deletes dropped and changed files, moves the gathered ones in and replaces the
 * current list last. PerFileDownloadCost uses NeedsGathering too, so cost and verification agree
 * on which files are wanted.
 */
#include "SiteLoader/Gather/GatheredFiles.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Difference/ApplyDifferenceRecord.h"
#include "Sharewell/Difference/FileSetRecords.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Pipeline/ChecksumReceiver.h"
#include "Sharewell/Time/TimeParser.h"
#include "SiteLoader/Gather/GatheredFilesInternal.h"

FileListChangeReceiver::~FileListChangeReceiver() = default;
void FileListChangeReceiver::Added(const FileLocation&) {}
void FileListChangeReceiver::AboutToChange(const FileLocation&) {}
void FileListChangeReceiver::Changed(const FileLocation&) {}
void FileListChangeReceiver::Removed(const FileLocation&) {}
void FileListChangeReceiver::Failed() {}

namespace {

constexpr std::size_t kWholeFileChunk = 32768;

// Two absent digests count as the same; a digest on one side only is a difference, so an entry
// that gains or loses its digest is gathered again.
bool SameDigest(const HashValue& a, const HashValue& b) {
    if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && b.IsEmpty();
    return a.Equals(b);
}

bool Exists(const FileLocation& path) { return FileItem::FileItemAt(path).IsFound(); }

// Copies a whole-file record's data bytes to the file.
void CopyRecordData(DataReader& bundle, std::uint32_t size, DataReceiver& output) {
    std::array<char, kWholeFileChunk> buffer;
    std::uint64_t remaining = size;
    while (remaining > 0) {
        // A record of 70000 bytes goes through as 32768, 32768 and 4464; one of size 0 skips the
        // loop and leaves an empty file.
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
        bundle.ReadExactly(MutableData(buffer.data(), count));
        output.Receive(ConstData(buffer.data(), count));
        remaining -= count;
    }
}

// The file gets the entry's time, not the record's.
void FinishFile(FileWritingPath& file, DataReceiver& sink, const FileLocation& path, const STDFileListEntry& entry) {
    // The sink is ended and the file closed before the time is set, since a later write would
    // stamp the file anew.
    sink.End();
    file.Close();
    if (!entry.hasTime) return;
    FileItem item = FileItem::FileItemAt(path);
    item.SetLastWriteTime(entry.time);
    item.ApplyLastWriteTime();
}

// Reads the records of a bundle. With an old list, "__dif_" records carry
// difference data against the old list's files; without one, every record
// is a whole file.
void ReadBundle(const FileLocation& bundle, const STDFileList* oldList, const FileLocator* oldLocator,
                const STDFileList& newList, const FileLocator& newLocator, Interruptor* interruptor) {
    FileReadingPath file(bundle);
    CompressedFileReader reader(file);
    FileSetRecordHeader header;
    for (;;) {
        // Checked before the header is read, so a stop falls between records and leaves the files
        // already finished whole. Diff bundles pass null and run without this check.
        if (interruptor != nullptr) interruptor->Check();
        if (!ReadFileSetRecordHeader(reader, header)) return;
        // The time text must be well formed even though the list's time is used.
        ParseZonedTime(ConstData(header.timeText));
        const bool difference = oldList != nullptr && IsDifferenceMemberName(ConstData(header.name));
        // Drops the six characters of the prefix: "__dif_edited" is looked up as "edited". In a
        // full-site bundle the name is kept whole, prefix included.
        const std::string name = difference ? header.name.substr(6) : header.name;
        const STDFileListEntry* entry = newList.FindEntry(ConstData(name));
        // Files written by earlier records stay. The caller gets no sign of the early end; the
        // entries not reached show up later in UnverifiedEntries.
        if (entry == nullptr) return;
        // Being in the list is not enough: the locator still throws on a name such as "..", and it
        // does so before an output file is opened.
        const FileLocation target = newLocator.Locate(ConstData(name));
        if (!difference) {
            FileWritingPath output(target);
            FileDataSink sink(output);
            CopyRecordData(reader, header.size, sink);
            FinishFile(output, sink, target, *entry);
            continue;
        }
        if (oldList->FindEntry(ConstData(name)) == nullptr) return;
        const FileLocation oldPath = oldLocator->Locate(ConstData(name));
        // This and the list lookup above come before the output is opened, so a refused difference
        // leaves no new file at the target.
        if (!Exists(oldPath)) throw FormatError();
        FileReader oldFile(oldPath);
        FileWritingPath output(target);
        FileDataSink sink(output);
        ChecksumReceiver checksum;
        // The old file is only read; the rebuilt bytes go to the target in the new folder. Whether
        // they are the right ones is decided later by LocalFileMatches.
        ApplyDifferenceRecord(sink, reader, header.size, oldFile, checksum);
        FinishFile(output, sink, target, *entry);
    }
}

}  // namespace

bool SameFileListEntry(const STDFileListEntry& a, const STDFileListEntry& b) {
    if (a.name != b.name || a.type != b.type || a.size != b.size || a.hasTime != b.hasTime) return false;
    // Times are compared only when both entries have one; the line above has already ruled out a
    // time on one side alone.
    if (a.hasTime && a.time != b.time) return false;
    return SameDigest(a.sha1, b.sha1);
}

bool IsChangedEntry(const STDFileListEntry& entry, const STDFileList& oldList) {
    const STDFileListEntry* old = oldList.FindEntry(ConstData(entry.name));
    return old == nullptr || !SameFileListEntry(entry, *old);
}

bool LocalFileMatches(const STDFileListEntry& entry, const FileLocation& path, unsigned flags) {
    const FileItem item = FileItem::FileItemAt(path);
    // The size is compared before hashing, so a file of the wrong length is rejected without being
    // read.
    if (!item.IsFound() || !item.IsRegularFile() || item.GetSize() != entry.size) return false;
    if ((flags & kCompareDigest) == 0 || entry.sha1.IsEmpty()) return false;
    return ComputeFileHash(path, GetSHA1Digest()).Equals(entry.sha1);
}

void ReadDiffBundle(const FileLocation& bundle, const STDFileList& oldList, const FileLocator& oldLocator,
                    const STDFileList& newList, const FileLocator& newLocator) {
    ReadBundle(bundle, &oldList, &oldLocator, newList, newLocator, nullptr);
}

void ReadFullSiteBundle(const FileLocation& bundle, const STDFileList& newList, const FileLocator& newLocator,
                        Interruptor& interruptor) {
    ReadBundle(bundle, nullptr, nullptr, newList, newLocator, &interruptor);
}

std::uint64_t PerFileDownloadCost(const STDFileList& currentList, const FileLocator& currentLocator,
                                  const STDFileList& newList, const FileLocator& tempLocator) {
    std::uint64_t bytes = 0;
    std::uint64_t requests = 0;
    for (const STDFileListEntry& entry : newList.GetEntries()) {
        if (!NeedsGathering(entry, currentList, currentLocator) || Exists(tempLocator.Locate(ConstData(entry.name))))
            continue;
        bytes += entry.size;
        ++requests;
    }
    // The division is made once, on the sum, and rounds down: three files of 1000 bytes cost 3000
    // / 5120 + 2 * 3 = 0 + 6 = 6.
    return bytes / 5120 + 2 * requests;
}

void DeleteDroppedFiles(const STDFileList& oldList, const FileLocator& oldLocator, const STDFileList& newList,
                        FileListChangeReceiver* receiver) {
    for (const STDFileListEntry& entry : oldList.GetEntries()) {
        const STDFileListEntry* kept = newList.FindEntry(ConstData(entry.name));
        if (kept != nullptr && SameFileListEntry(entry, *kept)) continue;
        const FileLocation path = oldLocator.Locate(ConstData(entry.name));
        if (!Exists(path)) continue;
        // The receiver is told while the file still exists.
        if (receiver != nullptr) receiver->Removed(path);
        DeleteExistingFile(path);
    }
}

bool NeedsGathering(const STDFileListEntry& entry, const STDFileList& currentList, const FileLocator& currentLocator) {
    return IsChangedEntry(entry, currentList) || !Exists(currentLocator.Locate(ConstData(entry.name)));
}

std::vector<const STDFileListEntry*> UnverifiedEntries(const STDFileList& currentList,
                                                       const FileLocator& currentLocator, const STDFileList& newList,
                                                       const FileLocator& tempLocator) {
    std::vector<const STDFileListEntry*> unverified;
    for (const STDFileListEntry& entry : newList.GetEntries()) {
        if (!NeedsGathering(entry, currentList, currentLocator)) continue;
        if (!LocalFileMatches(entry, tempLocator.Locate(ConstData(entry.name)), kCompareDigest)) {
            // The pointers lead to the entries of newList, which must outlive the result.
            unverified.push_back(&entry);
        }
    }
    return unverified;
}

void CommitGatheredFiles(const FileLocation& currentListFile, const FileLocator& currentLocator,
                         const FileLocation& tempListFile, const FileLocator& tempLocator,
                         FileListChangeReceiver& receiver) {
    try {
        STDFileList oldList(FileListEntries::AllFiles);
        STDFileList newList(FileListEntries::AllFiles);
        // With no current list yet, oldList stays empty: nothing is deleted and each entry of the
        // new list is moved in as added.
        if (Exists(currentListFile)) LoadFileList(currentListFile, 0, oldList);
        LoadFileList(tempListFile, 0, newList);
        // Must run before the loop, which would otherwise find the old copies of changed files
        // still in place.
        DeleteDroppedFiles(oldList, currentLocator, newList, &receiver);
        for (const STDFileListEntry& entry : newList.GetEntries()) {
            const FileLocation current = currentLocator.Locate(ConstData(entry.name));
            const FileLocation gathered = tempLocator.Locate(ConstData(entry.name));
            const STDFileListEntry* old = oldList.FindEntry(ConstData(entry.name));
            // An unchanged file that is present matches neither branch and stays where it is, so
            // the temporary folder need not hold it.
            if (old == nullptr || !Exists(current)) {
                MoveFileReplacing(gathered, current);
                receiver.Added(current);
            } else if (!SameFileListEntry(entry, *old)) {
                receiver.AboutToChange(current);
                MoveFileReplacing(gathered, current);
                receiver.Changed(current);
            }
        }
        // If anything fails before this move, the old list stays in force. Files already moved
        // then still count as changed against it, so NeedsGathering asks for them in the temporary
        // folder again.
        MoveFileReplacing(tempListFile, currentListFile);
    } catch (...) {
        // Loading the lists is inside the try as well, so the receiver also hears of a list that
        // cannot be read, before any file was touched.
        receiver.Failed();
        throw;
    }
}
