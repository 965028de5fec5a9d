#include "RootServer/Results/ResultsBuffer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "RootServer/PlugIn/PlugInRefusalLog.h"
#include "RootServer/Results/BufferFileNames.h"
#include "RootServer/Results/CompressedFileClientWriter.h"
#include "RootServer/Results/ReportArchiveCount.h"
#include "RootServer/Results/ReportFileSink.h"
#include "RootServer/Results/ResultsErrors.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/ReportSender/HandedBackReports.h"
#include "Sharewell/ReportSender/ReportSender.h"

namespace {

constexpr std::size_t kChunkSize = 16384;
constexpr const char* kPostGivenUpReason = "a post cut to give its writer to another address's post";
constexpr const char* kPostTooLongReply = "Error: Content length exceeds maximum post length limit.\r\n";
constexpr const char* kNestedTooDeepReason = "an archive nested deeper than the maximum message depth";
// The most of a posted archive read before it is answered, decompressed.
constexpr std::uint64_t kPostedArchiveReading = 4u << 20;
// Room given up on a full disk beyond the bytes a post has left to write:
// the file system's blocks round them up, and the file's sender attribute
// and the directory's entry take some too.
constexpr std::uint64_t kRoomSlack = 16384;

// Raises the number to the highest file number named in the directory,
// handed-back files' included, so that no new report's name is one of theirs
// after "_~".
void RaiseToHighestIn(const FileLocation& directory, std::uint64_t& highest) {
    for (DirectoryIterator entry(directory, "*.*"); entry.IsValid(); entry.Next()) {
        const std::string name = entry->GetName();
        std::string_view number = name;
        if (IsHandedBackReportName(name)) number.remove_prefix(kHandedBackReportPrefix.size());
        highest = std::max(highest, ParseHexPrefix(number));
    }
}

std::size_t RemoveUnfinishedReports(const FileLocation& directory) {
    std::vector<FileLocation> unfinished;
    for (DirectoryIterator entry(directory, "*.*"); entry.IsValid(); entry.Next())
        if (IsPendingReportName(entry->GetName()) && entry->IsFile()) unfinished.push_back(entry->GetLocation());
    std::size_t removed = 0;
    for (const FileLocation& location : unfinished) {
        try {
            DeleteExistingFile(location);
            ++removed;
        } catch (const FileNotFoundError&) {
        } catch (const FileIOError&) {
            LogIgnoredFailure("Could not delete the unfinished report file " + location.GetSystemPath());
        }
    }
    return removed;
}

// A "_" file left by a delete that failed is removed at the next start.
void DeleteQuietly(const FileLocation& location) noexcept {
    // Nothing may leave here: every failure is caught and logged.
    try {
        DeleteExistingFile(location);
    } catch (const FileNotFoundError&) {
    } catch (...) {
        static LogRateLimit limit;
        LogIgnoredFailure(limit, "Could not delete the report file " + location.GetSystemPath());
    }
}

// Whether a body is a compressed file, judged by its first chunk.
bool LooksCompressed(ConstData firstChunk) {
    if (firstChunk.size() >= 2) return firstChunk.begin[0] == '#' && firstChunk.begin[1] == '#';
    return firstChunk.size() == 1 && firstChunk.begin[0] == '#';
}

}  // namespace

// ---- Plan and Budget ----

void ResultsBuffer::Plan::Append(Plan&& other) {
    renames.insert(renames.end(), other.renames.begin(), other.renames.end());
    splitBundles.insert(splitBundles.end(), other.splitBundles.begin(), other.splitBundles.end());
    other.renames.clear();
    other.splitBundles.clear();
}

void ResultsBuffer::Plan::Discard() noexcept {
    for (const StoredFile& file : renames) DeleteQuietly(file.temporary);
    for (const FileLocation& bundle : splitBundles) DeleteQuietly(bundle);
    renames.clear();
    splitBundles.clear();
}

std::uint64_t ResultsBuffer::Budget::Remaining() const {
    std::uint64_t used = finished;
    for (const CompressedFileReader* reader : active) used += reader->GetBytesRead();
    return used >= limit ? 0 : limit - used;
}

// ---- ResultsBuffer ----

ResultsBuffer& ResultsBuffer::Instance() {
    static ResultsBuffer buffer(PostResultsSettings::Instance(), PostResultsBufferDirCounter());
    return buffer;
}

ResultsBuffer::ResultsBuffer(const PostResultsSettings& settings, BufferDirCounter& counter)
    : settings_(settings), counter_(counter) {}

void ResultsBuffer::InitializeFileNumber(CriticalSection& lock) {
    SharedCriticalSectionLock hold(lock);
    if (!settings_.IsConfigured()) throw ConfigurationUnavailableException();
    const FileLocation directory = settings_.GetBufferDirectory();
    removedUnfinished_ = RemoveUnfinishedReports(directory);
    RaiseToHighestIn(directory, fileNumber_);
    if (const std::optional<FileLocation> copies = settings_.ReadCarbonCopyPath())
        RaiseToHighestIn(*copies, fileNumber_);
    // The counter's walk now, before the listener takes posts, not under
    // the lock the first posts wait on.
    counter_.StartFollowing(directory);
    initialized_ = true;
}

std::uint64_t ResultsBuffer::GetFileNumber(CriticalSection& lock) const {
    SharedCriticalSectionLock hold(lock);
    return fileNumber_;
}

std::uint64_t ResultsBuffer::NextFileNumber(CriticalSection& lock) {
    SharedCriticalSectionLock hold(lock);
    return ++fileNumber_;
}

bool ResultsBuffer::StoresInMemory() {
    return settings_.IsConfigured() && directorySync_.IsInMemory(settings_.GetBufferDirectory());
}

bool ResultsBuffer::StoresQuicklyInMemory() {
    return settings_.SkipDecompression() && StoresInMemory() && !PostResultsSettings::ReadPostReadings().carbonCopyPath;
}

bool ResultsBuffer::IsResultsBufferOverloaded() { return IsOverloaded(PostResultsSettings::ReadPostReadings()); }

bool ResultsBuffer::IsOverloaded(const PostResultsSettings::PostReadings& readings) {
    if (!settings_.IsConfigured()) throw ConfigurationUnavailableException();
    return counter_.IsOverloaded(settings_.GetBufferDirectory(), readings.maxCount, readings.maxSize);
}

void ResultsBuffer::WriteResultsFile(ClientWriter& client, CriticalSection& lock, std::uint64_t length) {
    WriteResultsFile(client, lock, length, PostResultsSettings::ReadPostReadings(), 0, 0, nullptr);
}

void ResultsBuffer::WriteResultsFile(ClientWriter& client, CriticalSection& lock, std::uint64_t length,
                                     const PostResultsSettings::PostReadings& readings, std::uint32_t senderAddress,
                                     std::uint32_t agentAddress, BufferPostHold* hold) {
    Plan plan;
    Budget budget;
    budget.readings = readings;
    budget.senderAddress = senderAddress;
    if (senderAddress != 0) budget.sender = FormatReportSender(senderAddress);
    if (agentAddress != 0) budget.agent = FormatReportSender(agentAddress);
    budget.limited = settings_.CheckPostLength();
    budget.limit = settings_.GetMaxCompressedSize();
    // The handed-back names the post took are free again once it is done,
    // whichever way: their files are renamed away, deleted or left as they were.
    struct ReleaseHandedBack {
        HandedBackFiles& files;
        const std::vector<std::string>& names;
        ~ReleaseHandedBack() {
            for (const std::string& name : names) files.Release(name);
        }
    } release{handedBackFiles_, budget.handedBack};
    const StoredFile body = StoreBody(client, lock, length, plan, budget, 0);
    if (beforeRename_) beforeRename_();
    Commit(plan, body, hold);
}

ResultsBuffer::StoredFile ResultsBuffer::StoreBody(ClientWriter& client, CriticalSection& lock, std::uint64_t length,
                                                   Plan& plan, Budget& budget, int depth) {
    const std::uint64_t number = NextFileNumber(lock);
    const std::optional<FileLocation> copies = PostResultsSettings::CarbonCopyPathOf(budget.readings);
    if (!settings_.IsConfigured()) throw ConfigurationUnavailableException();
    const std::string name = FormatFileNumber(number);
    const FileLocation directory = settings_.GetBufferDirectory();
    const std::string pendingName = kPendingFilePrefix + name;
    StoredFile stored{FileLocation::FileLocationJoin(directory, pendingName.c_str()),
                      FileLocation::FileLocationJoin(directory, name.c_str()), length, budget.senderAddress};

    // Flushed before its rename, unless the directory lives in memory. Over
    // a handed-back file when there is one; a new file when there is none,
    // or when the one named went meanwhile.
    const bool sync = !directorySync_.IsInMemory(directory);
    std::optional<ReportFileSink> main;
    if (std::optional<std::string> handedBack = handedBackFiles_.Take(directory)) {
        budget.handedBack.push_back(*handedBack);
        const FileLocation over = FileLocation::FileLocationJoin(directory, handedBack->c_str());
        try {
            main.emplace(over, sync, true);
            main->Begin();
            stored.temporary = over;
            ++reusedFiles_;
        } catch (const FileIOError&) {
            main.reset();
        }
    }
    const bool reused = main.has_value();
    if (!reused) {
        main.emplace(stored.temporary, sync);
        // A disk without a free inode may have handed-back files to give up.
        WithRoom(directory, length, [&main] { main->Begin(); });
    }
    // The carbon copy is a convenience: none of its failures fails the post.
    std::unique_ptr<ReportFileSink> copy;
    if (copies) {
        try {
            copy = std::make_unique<ReportFileSink>(FileLocation::FileLocationJoin(*copies, name.c_str()), false);
            copy->Begin();
        } catch (const FileIOError&) {
            static LogRateLimit limit;
            LogIgnoredFailure(limit,
                              "Could not create the carbon copy of report " + name + " in " + copies->GetSystemPath());
            copy.reset();
        }
    }
    const auto endCopy = [&copy, &copies, &name] {
        if (!copy) return;
        try {
            copy->End();
        } catch (const FileIOError&) {
            static LogRateLimit limit;
            LogIgnoredFailure(limit,
                              "Could not close the carbon copy of report " + name + " in " + copies->GetSystemPath());
        }
    };

    std::unique_ptr<char[]> buffer(new char[kChunkSize]);
    bool compressed = true;  // a body without bytes counts as compressed
    bool first = true;
    std::uint64_t remaining = length;
    while (remaining > 0) {
        std::size_t got = 0;
        const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kChunkSize));
        if (!client.Read(buffer.get(), ask, got) || got == 0) break;
        got = std::min(got, ask);
        const ConstData chunk(buffer.get(), got);
        const bool firstChunk = first;
        if (first) {
            compressed = LooksCompressed(chunk);
            first = false;
        }
        try {
            WithRoom(directory, remaining, [&main, &chunk] { main->Receive(chunk); });
        } catch (...) {
            endCopy();
            throw FileWriteError();
        }
        if (firstChunk && whileWriting_) whileWriting_();
        remaining -= got;
        if (copy) {
            try {
                copy->Receive(chunk);
            } catch (const FileIOError&) {
                static LogRateLimit limit;
                LogIgnoredFailure(
                    limit, "Could not write the carbon copy of report " + name + " in " + copies->GetSystemPath());
            }
        }
    }
    if (remaining > 0) {
        // The unfinished "_" file goes with the main sink; the copy keeps
        // what it has.
        endCopy();
        throw ClientReadError();
    }
    // A handed-back name is not counted, so its close tells the counter nothing.
    if (!reused) counter_.ExpectFileSize(directory, pendingName, length, BufferDirCounter::Arrival::kClose);
    // Before the flush, so the sender is on the disk with the data; a file
    // written over loses the sender of the report it held before.
    if (!budget.sender.empty())
        WriteReportSender(stored.temporary, budget.sender);
    else if (reused && !ClearReportSender(stored.temporary))
        throw FileWriteError();
    if (!budget.agent.empty())
        WriteReportAgent(stored.temporary, budget.agent);
    else if (reused && !ClearReportAgent(stored.temporary))
        throw FileWriteError();
    main->End();
    endCopy();
    copy.reset();
    // The post itself, read as its filling service will read it before it
    // is answered (its records are parts of it, read with it).
    if (compressed && depth == 0) {
        try {
            CheckPostedArchive(stored.temporary, length);
        } catch (...) {
            DeleteQuietly(stored.temporary);
            throw;
        }
    }

    if (compressed && !settings_.SkipDecompression() && depth < kMaxBundleDepth) {
        Plan records;
        if (SplitBundle(stored.temporary, client, lock, records, budget, depth)) {
            plan.Append(std::move(records));
            plan.splitBundles.push_back(stored.temporary);
            return stored;
        }
        records.Discard();
    }
    plan.renames.push_back(stored);
    return stored;
}

void ResultsBuffer::CheckPostedArchive(const FileLocation& file, std::uint64_t length) const {
    // What an agent's archive holds that its filling service would drop (a
    // report too long, content too deep) shows in its first records' heads,
    // and a relay of ours forwards nothing of the kind: the first 4 MiB
    // decompressed tell, at some 13 ms a post at the most, where reading as
    // far as a bundle may decompress cost an archive of 19.5 MB in 24 KB
    // 57 ms (release build), the filling service's work again, unbudgeted.
    // And never further than honest content inflates: a bomb is read no
    // further than an honest archive of its size, and is left to its
    // sender's turns at the filling service.
    ReportArchiveBounds bounds;
    bounds.bytes = std::min<std::uint64_t>(
        {settings_.GetMaxCompressedSize(), kPostedArchiveReading, MostHonestInflationOf(length)});
    bounds.depth = settings_.GetMaxMessageDepth();
    if (settings_.CheckPostLength()) bounds.longestReport = settings_.GetMaxPostLength();
    ReportArchiveCount count;
    try {
        count = CountReportArchives(file, bounds);
    } catch (const FileIOError&) {
        throw FileWriteError();  // the file just written cannot be read back
    }
    if (count.end == ReportArchiveCount::End::kLongReport) throw ReportInArchiveTooLongError();
    if (count.end == ReportArchiveCount::End::kPastDepth) throw ArchiveNestedTooDeepError();
}

bool ResultsBuffer::SplitBundle(const FileLocation& bundle, ClientWriter& client, CriticalSection& lock, Plan& records,
                                Budget& budget, int depth) {
    FileReadingPath file;
    std::unique_ptr<CompressedFileReader> reader;
    bool succeeded = false;
    try {
        file.Open(bundle);
        reader = std::make_unique<CompressedFileReader>(file);
        if (budget.limited) reader->SetLengthLimit(budget.Remaining());
        budget.active.push_back(reader.get());
        CompressedFileClientWriter recordClient(*reader, client);
        while (reader->HasMore()) {
            char head[kBundleRecordHeadSize];
            reader->ReadExactly(MutableData(head, kBundleRecordTag.size()));
            if (std::memcmp(head, kBundleRecordTag.data(), kBundleRecordTag.size()) != 0) throw FormatError();
            reader->ReadExactly(MutableData(head + kBundleRecordTag.size(), 8));
            const std::uint64_t length = ReadBigEndianLength(ConstData(head + kBundleRecordTag.size(), 8));
            StoreBody(recordClient, lock, length, records, budget, depth + 1);
        }
        reader->VerifyEnd();
        file.Close();
        succeeded = true;
    } catch (...) {
        succeeded = false;
    }
    if (reader) {
        budget.active.erase(std::remove(budget.active.begin(), budget.active.end(), reader.get()), budget.active.end());
        budget.finished += reader->GetBytesRead();
    }
    return succeeded;
}

void ResultsBuffer::Commit(Plan& plan, const StoredFile& body, BufferPostHold* hold) {
    const FileLocation directory = body.final.GetDirectory();
    if (plan.splitBundles.empty()) {
        // A failed move leaves the "_" file; the next start removes it.
        directorySync_.RenameAndSync(directory, [this, &body, hold] { MoveIntoPlace(body, hold); });
        return;
    }
    // A split bundle: its records become visible, then the bundle goes.
    for (std::size_t index = 0; index < plan.renames.size(); ++index) {
        try {
            MoveIntoPlace(plan.renames[index], hold);
        } catch (...) {
            // Keep the post whole instead: the records not yet moved are
            // dropped and the bundle itself is stored (the records already
            // moved stay; the filling service drops repeated reports).
            for (std::size_t rest = index; rest < plan.renames.size(); ++rest)
                DeleteQuietly(plan.renames[rest].temporary);
            for (const FileLocation& nested : plan.splitBundles)
                if (!(nested == body.temporary)) DeleteQuietly(nested);
            MoveIntoPlace(body, hold);
            directorySync_.Sync(directory);
            return;
        }
    }
    directorySync_.Sync(directory);
    // Every record is stored; a bundle that cannot be deleted now is a "_"
    // file the next start removes, and does not fail the post.
    for (const FileLocation& split : plan.splitBundles) DeleteQuietly(split);
}

template <class Step>
void ResultsBuffer::WithRoom(const FileLocation& directory, std::uint64_t bytes, const Step& step) {
    for (;;) {
        try {
            step();
            return;
        } catch (const DiskFullError&) {
            // The room of the handed-back files goes before any post is
            // refused; the step failed whole (a write is repeated from the
            // same place), so it can run again.
            const std::uint64_t freed = handedBackFiles_.GiveUpRoom(directory, bytes + kRoomSlack);
            if (freed == 0) throw;
            roomGivenUp_ += freed;
        }
    }
}

void ResultsBuffer::MoveIntoPlace(const StoredFile& file, BufferPostHold* hold) {
    // The counter follows the directory under the settings' own name.
    const FileLocation directory = settings_.GetBufferDirectory();
    const std::string name = file.final.GetLeafName();
    const bool wasHeld = hold && hold->IsHeld();
    counter_.ExpectFileSize(directory, name, file.size, BufferDirCounter::Arrival::kRename, file.sender, hold);
    // The post's place went to this file: a failed rename gives it back.
    BufferPostHold* const handedOver = wasHeld && !hold->IsHeld() ? hold : nullptr;
    try {
        MoveFileNew(file.temporary, file.final);
    } catch (...) {
        counter_.DropExpectedSize(directory, name, handedOver);
        throw;
    }
}

bool ResultsBuffer::HandlePostResults(ClientWriter& client, CriticalSection& lock, const char* method,
                                      std::uint32_t length, const PostResultsLog& log, std::uint32_t senderAddress,
                                      std::uint32_t agentAddress) {
    if (!initialized_) {
        return LogAndSendPostResultsReply(
            log, std::string("Error: unique file number not initialized") + kPostResultsVersionTrailer, client, 200);
    }
    if (!method || !EqualsIgnoringCase(ConstData(method), ConstData("POST")) || length == 0) {
        return LogAndSendPostResultsReply(
            log, std::string("Error: this script only accepts POST operations") + kPostResultsVersionTrailer, client,
            200);
    }
    try {
        // Every setting of the post from one reading.
        const PostResultsSettings::PostReadings readings = PostResultsSettings::ReadPostReadings();
        if (!settings_.IsConfigured()) throw ConfigurationUnavailableException();
        const BufferAdmission admission = counter_.AdmitPost(
            settings_.GetBufferDirectory(), senderAddress, length, readings.maxCount, readings.maxSize,
            sharesFromFirstFile_ ? BufferContention::kFromTheFirstFile : BufferContention::kAboveHalf);
        if (admission != BufferAdmission::kTaken) {
            const std::uint32_t retrySeconds = PostResultsSettings::ReadOverloadRetrySeconds();
            // Refused for a full directory, the sender contends for the room
            // freed until its retry is due, and as long again.
            if (admission == BufferAdmission::kFull)
                counter_.NoteWaitingSender(senderAddress, std::chrono::steady_clock::now() +
                                                              std::chrono::seconds(2 * std::uint64_t{retrySeconds}));
            return SendPostResultsReply(kOverloadedReply, client, 200, false, retrySeconds);
        }
        BufferPostHold held(counter_, senderAddress, length);
        if (settings_.CheckPostLength() && length > settings_.GetMaxPostLength())
            return LogAndSendPostResultsReply(log, kPostTooLongReply, client, 200);
        WriteResultsFile(client, lock, length, readings, senderAddress, agentAddress, &held);
        return SendPostResultsReply("", client, 200, true);
    } catch (const ConfigurationUnavailableException&) {
        return LogAndSendPostResultsReply(
            log, "Error: Configuration information not available or file permissions error.\r\n", client, 200);
    } catch (const BufferWriterOverflow&) {
        return LogAndSendPostResultsReply(log, "Error: Unique file name too long.\r\n", client, 200);
    } catch (const FileCreateError&) {
        return LogAndSendPostResultsReply(log, "Error: Unable to create file.\r\n", client, 200);
    } catch (const PostGivenUpError&) {
        // Its writer went to another address's post: it may try again.
        log("A post gave its writer up to another address's post.", kPostGivenUpReason);
        return SendPostResultsReply(kOverloadedReply, client, 200, false,
                                    PostResultsSettings::ReadOverloadRetrySeconds());
    } catch (const ReportInArchiveTooLongError&) {
        return LogAndSendPostResultsReply(log, kPostTooLongReply, client, 200);
    } catch (const ArchiveNestedTooDeepError&) {
        return LogAndSendPostResultsReply(log,
                                          "Error: Archives nested deeper than the maximum message depth of " +
                                              std::to_string(settings_.GetMaxMessageDepth()) + ".\r\n",
                                          client, 200, kNestedTooDeepReason);
    } catch (const ClientReadError&) {
        return LogAndSendPostResultsReply(log, "Error: Unable to read posted data.\r\n", client, 200);
    } catch (const FileWriteError&) {
        return LogAndSendPostResultsReply(log, "Error: Unable to write to file.\r\n", client, 200);
    } catch (const FileMoveError&) {
        return LogAndSendPostResultsReply(log, "Error: Unable to rename temp file.\r\n", client, 200);
    } catch (const std::exception& error) {
        // The message varies; the refusal counts under the exception's type.
        return LogAndSendPostResultsReply(log, std::string("Error: ") + error.what(), client, 200,
                                          RefusalReasonOfCurrentException());
    } catch (...) {
        return LogAndSendPostResultsReply(log, "Error: PostResults ISAPI encountered an unhandled exception...\n",
                                          client, 200);
    }
}

// ---- The process-wide forms ----

bool HandlePostResults(ClientWriter& client, CriticalSection& lock, const char* method, std::uint32_t length,
                       const PostResultsLog& log, std::uint32_t senderAddress, std::uint32_t agentAddress) {
    return ResultsBuffer::Instance().HandlePostResults(client, lock, method, length, log, senderAddress, agentAddress);
}

void WriteResultsFile(ClientWriter& client, CriticalSection& lock, std::uint64_t length) {
    ResultsBuffer::Instance().WriteResultsFile(client, lock, length);
}

void InitializeFileNumber(CriticalSection& lock) { ResultsBuffer::Instance().InitializeFileNumber(lock); }

bool IsResultsBufferOverloaded() { return ResultsBuffer::Instance().IsResultsBufferOverloaded(); }
