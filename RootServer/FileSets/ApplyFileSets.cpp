#include "RootServer/FileSets/ApplyFileSetsInternal.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "RootServer/FileSets/DirectoryFileSet.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Difference/ApplyDifferenceRecord.h"
#include "Sharewell/Difference/FileSetRecords.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileFlushes.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/Time/TimeParser.h"
#include "Sharewell/Trust/STDFileList.h"

namespace {

constexpr std::size_t kCopyChunk = 32768;

// The data of one record: a DataReader bounded by the record's size that
// tells apart a failure of the file-set stream (which ends the whole pass)
// from the failures of what the caller does with the bytes (which cost one
// member only).
class RecordData : public DataReader {
public:
    RecordData(DataReader& stream, std::uint64_t size) : stream_(stream), remaining_(size) {}

    bool HasMore() override { return remaining_ > 0; }
    void ReadExactly(MutableData target) override {
        if (target.size() > remaining_) throw FormatError();
        Guarded([&] { stream_.ReadExactly(target); });
        remaining_ -= target.size();
    }
    std::size_t ReadSome(MutableData target) override {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(target.size(), remaining_));
        std::size_t count = 0;
        Guarded([&] { count = stream_.ReadSome(MutableData(target.begin, wanted)); });
        remaining_ -= count;
        return count;
    }

    // Drops what the member left unread.
    void SkipRest() {
        Guarded([&] { SkipFileSetData(stream_, remaining_); });
        remaining_ = 0;
    }
    bool StreamFailed() const { return streamFailed_; }
    std::uint64_t Remaining() const { return remaining_; }

private:
    template <typename Read>
    void Guarded(Read read) {
        try {
            read();
        } catch (...) {
            streamFailed_ = true;
            throw;
        }
    }

    DataReader& stream_;
    std::uint64_t remaining_;
    bool streamFailed_ = false;
};

Instant ParseMemberTime(const std::string& text) { return Instant::FromZonedTime(ParseZonedTime(ConstData(text))); }

void SetLastWriteTime(const FileLocation& path, Instant time) {
    FileItem item = FileItem::FileItemAt(path);
    item.SetLastWriteTime(time);
    item.ApplyLastWriteTime();
}

// Copies the record's bytes to the output and the digest.
void CopyRecord(RecordData& data, DataReceiver& output, DataReceiver& digest) {
    std::array<char, kCopyChunk> buffer;
    while (data.HasMore()) {
        const std::size_t count = data.ReadSome(MutableData(buffer.data(), buffer.size()));
        if (count == 0) throw EndOfFileError(38);
        output.Receive(ConstData(buffer.data(), count));
        digest.Receive(ConstData(buffer.data(), count));
    }
}

// Runs one member's work. A failure of the stream passes on; any other
// failure costs the member (its temporary file goes with the
// ReplacementFile) and the rest of its record is skipped.
template <typename Work>
bool RunMember(RecordData& data, Work work) {
    try {
        work();
        return true;
    } catch (const FormatError&) {
        throw;
    } catch (...) {
        if (data.StreamFailed()) throw;
        data.SkipRest();
        return false;
    }
}

// How many unpacked members may stay open at once, in all the unpacks of
// the process together: a quarter of the descriptors it may have.
std::size_t UnnamedFileLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return 1024;
    return static_cast<std::size_t>(files.rlim_cur / 4);
}

std::atomic<std::size_t>& OpenMembers() {
    static std::atomic<std::size_t> count{0};
    return count;
}

// One of the open members UnnamedFileLimit allows, held until released.
class OpenMemberSlot {
public:
    OpenMemberSlot() = default;
    OpenMemberSlot(OpenMemberSlot&& other) noexcept : held_(std::exchange(other.held_, false)) {}
    OpenMemberSlot& operator=(OpenMemberSlot&&) = delete;
    ~OpenMemberSlot() { Release(); }

    // Takes a slot while fewer than the limit are taken; false when none is left.
    bool Take() {
        static const std::size_t limit = UnnamedFileLimit();
        std::size_t count = OpenMembers().load();
        while (count < limit) {
            if (OpenMembers().compare_exchange_weak(count, count + 1)) return held_ = true;
        }
        return false;
    }
    void Release() {
        if (std::exchange(held_, false)) OpenMembers().fetch_sub(1);
    }

private:
    bool held_ = false;
};

// Reads records to the end record; calls the member function for each, with
// its name's last component and the name as the record gives it. Members
// whose name is not a plain file name are skipped and counted in skipped when
// it is given. A payload limit bounds the uncompressed bytes read.
template <typename Member>
void ReadFileSet(const FileLocation& fileSet, Member member, std::optional<std::uint64_t> payloadLimit = std::nullopt,
                 std::size_t* skipped = nullptr) {
    FileReadingPath file(fileSet);
    CompressedFileReader reader(file);
    if (payloadLimit) reader.SetLengthLimit(*payloadLimit);
    FileSetRecordHeader header;
    while (ReadFileSetRecordHeader(reader, header)) {
        RecordData data(reader, header.size);
        const Instant time = ParseMemberTime(header.timeText);
        const std::string name = BaseName(ConstData(header.name));
        if (!IsPlainFileName(ConstData(name))) {
            if (skipped != nullptr) ++*skipped;
            data.SkipRest();
            continue;
        }
        member(name, header.name, time, data);
        if (data.HasMore()) data.SkipRest();
    }
    reader.VerifyEnd();
    file.Close();
}

void CopyUnchangedFiles(const FileLocation& oldDirectory, const FileLocation& newDirectory, const STDFileList& list) {
    for (const STDFileListEntry& entry : list.GetEntries()) {
        if (!IsPlainFileName(ConstData(entry.name))) continue;
        const FileLocation oldPath = FileLocation::FileLocationJoin(oldDirectory, entry.name.c_str());
        const FileLocation newPath = FileLocation::FileLocationJoin(newDirectory, entry.name.c_str());
        const FileItem oldItem = FileItem::FileItemAt(oldPath);
        if (!oldItem.IsFound() || !oldItem.IsRegularFile() || oldItem.GetSize() != entry.size) continue;
        if (FileItem::FileItemAt(newPath).IsFound()) continue;
        CopyFileReplacing(oldPath, newPath);
        if (entry.hasTime) SetLastWriteTime(newPath, entry.time);
    }
}

}  // namespace

void UnpackFileSet(const FileLocation& fileSet, const FileLocation& destination, ReplacementFile::Flush flush) {
    UnpackFileSetMembers(
        fileSet,
        [&](const std::string& name) {
            return std::vector<FileLocation>{FileLocation::FileLocationJoin(destination, name.c_str())};
        },
        flush);
}

void UnpackFileSetMembers(const FileLocation& fileSet,
                          const std::function<std::vector<FileLocation>(const std::string& name)>& targets,
                          ReplacementFile::Flush flush) {
    ReadFileSet(fileSet, [&](const std::string& name, const std::string&, Instant time, RecordData& data) {
        const std::vector<FileLocation> places = targets(name);
        if (places.empty()) return;
        RunMember(data, [&] {
            ReplacementFile file(places.front(), flush);
            FileDataSink sink(file.GetFile(), 0, 1);
            CopyRecord(data, sink, GetNullDataReceiver());
            file.Commit();
            SetLastWriteTime(places.front(), time);
            for (std::size_t i = 1; i < places.size(); ++i) CopyFileReplacing(places.front(), places[i]);
        });
    });
}

std::vector<UnpackedFile> UnpackCheckedFileSetMembers(
    const FileLocation& fileSet, const std::function<std::vector<FileLocation>(const std::string& name)>& targets) {
    return UnpackCheckedFileSet(fileSet, targets, std::nullopt).files;
}

CheckedUnpack UnpackCheckedFileSet(const FileLocation& fileSet,
                                   const std::function<std::vector<FileLocation>(const std::string& name)>& targets,
                                   std::optional<std::uint64_t> payloadLimit) {
    CheckedUnpack result;
    struct Written {
        std::unique_ptr<ReplacementFile> file;
        OpenMemberSlot slot;
        std::vector<FileLocation> places;
        HashValue sha1;
        // The record's name had other components than its last.
        bool renamed = false;
    };
    std::vector<Written> written;
    // The member written last under each name: an earlier one of the same
    // name would be replaced by it, and is dropped before anything is flushed.
    std::map<std::string, std::size_t> lastOfName;
    // Members have no name until they take their own (and stay open until
    // then), as many as the descriptors allow; the rest are written under
    // temporary names and closed.
    // A failure of the set passes on from here, and the temporary files go
    // with their ReplacementFiles.
    ReadFileSet(
        fileSet,
        [&](const std::string& name, const std::string& recordName, Instant time, RecordData& data) {
            std::vector<FileLocation> places = targets(name);
            if (places.empty()) {
                ++result.passedOver;
                return;
            }
            const bool done = RunMember(data, [&] {
                OpenMemberSlot slot;
                const bool unnamed = slot.Take();
                auto file = std::make_unique<ReplacementFile>(
                    places.front(),
                    ReplacementFile::Options{.flush = ReplacementFile::Flush::Deferred, .unnamed = unnamed});
                if (!file->IsUnnamed()) slot.Release();
                FileDataSink sink(file->GetFile(), 0, 1);
                OpenSSLHash digest(GetSHA1Digest());
                CopyRecord(data, sink, digest);
                file->Close(time);
                const auto [last, added] = lastOfName.try_emplace(places.front().GetSystemPath(), written.size());
                if (!added) {
                    written[last->second].file.reset();
                    written[last->second].slot.Release();
                    last->second = written.size();
                }
                written.push_back(Written{std::move(file), std::move(slot), std::move(places), digest.GetHashValue(),
                                          recordName != name});
            });
            if (!done) ++result.passedOver;
        },
        payloadLimit, &result.passedOver);
    // Each member takes its name once it is on the disk, while the others
    // still flush; a member that could not be flushed or named is lost.
    std::vector<std::pair<std::size_t, UnpackedFile>> placed;
    std::vector<std::pair<std::size_t, UnpackedFile>> copies;
    std::set<std::string> folders;
    const auto place = [&](std::size_t index) {
        Written& member = written[index];
        try {
            member.file->Commit();
        } catch (const FileIOError&) {
            return;
        }
        member.slot.Release();
        placed.emplace_back(index, UnpackedFile{member.places.front(), member.sha1});
        folders.insert(member.places.front().GetDirectory().GetSystemPath());
        for (std::size_t i = 1; i < member.places.size(); ++i) {
            try {
                CopyFileReplacing(member.places.front(), member.places[i]);
                copies.emplace_back(index, UnpackedFile{member.places[i], member.sha1});
            } catch (const FileIOError&) {}
        }
    };
    std::vector<std::size_t> unnamed;
    std::vector<int> handles;
    std::vector<std::size_t> named;
    std::vector<FileLocation> temporaries;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (!written[i].file) continue;
        if (written[i].file->IsUnnamed()) {
            unnamed.push_back(i);
            handles.push_back(written[i].file->GetFile().GetHandle());
        } else {
            named.push_back(i);
            temporaries.push_back(written[i].file->GetTemporaryPath());
        }
    }
    FlushOpenFilesSideBySide(handles, [&](std::size_t index, const std::exception_ptr& failure) {
        if (!failure) place(unnamed[index]);
    });
    FlushFilesSideBySide(temporaries, [&](std::size_t index, const std::exception_ptr& failure) {
        if (!failure) place(named[index]);
    });
    // The copies to further places (a name the caller wants twice) are
    // flushed after their sources.
    std::vector<FileLocation> copied;
    for (const auto& copy : copies) copied.push_back(copy.second.path);
    FlushFilesSideBySide(copied, [&](std::size_t index, const std::exception_ptr& failure) {
        if (failure) return;
        placed.push_back(copies[index]);
        folders.insert(copies[index].second.path.GetDirectory().GetSystemPath());
    });
    // The new names reach the disk with their folders' entries.
    for (const std::string& folder : folders) FlushFolderEntries(FileLocation(folder));
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each written record is passed over unless it took its own name.
    std::size_t asNamed = 0;
    for (const auto& [index, file] : placed) {
        if (file.path == written[index].places.front() && !written[index].renamed) ++asNamed;
    }
    result.passedOver += written.size() - asNamed;
    result.files.reserve(placed.size());
    for (auto& file : placed) result.files.push_back(std::move(file.second));
    return result;
}

void ApplyDiffSite(const FileLocation& fileSet, const FileLocation& oldDirectory, const FileLocation& newDirectory,
                   const STDFileList& list) {
    ReadFileSet(fileSet, [&](const std::string& memberName, const std::string&, Instant, RecordData& data) {
        const bool difference = IsDifferenceMemberName(ConstData(memberName));
        const std::string name = difference ? memberName.substr(6) : memberName;
        if (!IsPlainFileName(ConstData(name))) return;
        const FileLocation target = FileLocation::FileLocationJoin(newDirectory, name.c_str());
        RunMember(data, [&] {
            ReplacementFile file(target);
            FileDataSink sink(file.GetFile(), 0, 1);
            OpenSSLHash digest(GetSHA1Digest());
            if (difference) {
                FileReader oldFile(FileLocation::FileLocationJoin(oldDirectory, name.c_str()));
                ApplyDifferenceRecord(sink, data, data.Remaining(), oldFile, digest);
            } else {
                CopyRecord(data, sink, digest);
            }
            const STDFileListEntry* entry = list.FindEntry(ConstData(name));
            // Only a file the list names, with the digest it names, reaches
            // the new directory.
            if (entry == nullptr || entry->sha1.IsEmpty() || !entry->sha1.Equals(digest.GetHashValue())) return;
            file.Commit();
            if (entry->hasTime) SetLastWriteTime(target, entry->time);
        });
    });
    CopyUnchangedFiles(oldDirectory, newDirectory, list);
}
