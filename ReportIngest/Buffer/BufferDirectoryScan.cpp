#include "ReportIngest/Buffer/BufferDirectoryScan.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <queue>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "ReportIngest/Buffer/ArchiveRecords.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Compressed/CompressedFileErrors.h"
#include "Sharewell/Compressed/CompressedFileFormat.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/PushBackDataReader.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/ReportSender/HandedBackReports.h"
#include "Sharewell/ReportSender/ReportSender.h"

MaxMessageDepthExceeded::MaxMessageDepthExceeded(std::uint32_t depth)
    : ExceptionPL("Report archives are nested " + std::to_string(depth) + " levels deep, more than allowed."),
      depth_(depth) {}

MessageTooLarge::MessageTooLarge(std::uint64_t limit)
    : ExceptionPL("A Results Message is longer than the limit of " + std::to_string(limit) + " bytes.") {}

namespace {

// The reader of one message: counts what the message reads and raises
// MessageTooLarge past the limit (0: none).
class MessageReader : public DataReader {
public:
    MessageReader(DataReader& inner, std::uint64_t limit, std::uint64_t& total)
        : inner_(inner), limit_(limit), total_(total) {}
    MessageReader(const MessageReader&) = delete;
    MessageReader& operator=(const MessageReader&) = delete;
    ~MessageReader() override { total_ += read_; }

    bool HasMore() override { return inner_.HasMore(); }
    void ReadExactly(MutableData target) override {
        Count(target.size());
        inner_.ReadExactly(target);
    }
    std::size_t ReadSome(MutableData target) override {
        const std::size_t got = inner_.ReadSome(target);
        Count(got);
        return got;
    }

private:
    void Count(std::size_t bytes) {
        read_ += bytes;
        if (limit_ != 0 && read_ > limit_) throw MessageTooLarge(limit_);
    }

    DataReader& inner_;
    std::uint64_t limit_;
    std::uint64_t& total_;
    std::uint64_t read_ = 0;
};

// A spooled message as its record's reader gave it: a read past its end
// raises UnexpectedEndOfSection.
class SpooledRecordReader : public DataReader {
public:
    explicit SpooledRecordReader(ConstData bytes) : rest_(bytes) {}

    bool HasMore() override { return !rest_.empty(); }
    void ReadExactly(MutableData target) override {
        if (target.size() > rest_.size()) throw UnexpectedEndOfSection();
        ReadSome(target);
    }
    std::size_t ReadSome(MutableData target) override {
        const std::size_t count = std::min(target.size(), rest_.size());
        std::memcpy(target.begin, rest_.begin, count);
        rest_ = ConstData(rest_.begin + count, rest_.end);
        return count;
    }

private:
    ConstData rest_;
};

// Whether the reader's first 8 bytes are a compressed file's tag; the bytes
// are pushed back.
bool StartsWithArchive(PushBackDataReader& reader) {
    std::array<char, 8> head{};
    const std::size_t got = reader.ReadSome(MutableData(head.data(), head.size()));
    std::size_t all = got;
    while (got > 0 && all < head.size()) {
        const std::size_t more = reader.ReadSome(MutableData(head.data() + all, head.size() - all));
        if (more == 0) break;
        all += more;
    }
    reader.PushBack(ConstData(head.data(), all));
    return IsCompressedReportTag(ConstData(head.data(), all));
}

// Charges what a file decompressed to its sender, whatever way its reading
// ended.
class SenderCharge {
public:
    SenderCharge(SenderDecompressionBudget* budget, const std::string& sender, const DecompressionBudget& file)
        : budget_(budget), sender_(sender), file_(file) {}
    SenderCharge(const SenderCharge&) = delete;
    SenderCharge& operator=(const SenderCharge&) = delete;
    ~SenderCharge() {
        if (!budget_) return;
        try {
            budget_->Spend(sender_, file_.GetSpent(), SenderDecompressionBudget::Clock::now());
        } catch (...) {
            // No memory for the account: the file goes uncharged.
        }
    }

private:
    SenderDecompressionBudget* budget_;
    const std::string& sender_;
    const DecompressionBudget& file_;
};

}  // namespace

ReportMessageHandler::~ReportMessageHandler() = default;

std::string ReportMessageHandler::DescribeRecordFailure() {
    try {
        throw;
    } catch (const NotANumeral&) {
        return "Chunk of compressed file in buffer included non-numeral where numeral was expected; discarding "
               "chunk.  (" +
               DescribeCurrentException() + ")";
    } catch (const NumeralTooLarge&) {
        return "Chunk of compressed file in buffer included larger numeral than expected; discarding chunk.  (" +
               DescribeCurrentException() + ")";
    } catch (const MessageTooLarge&) {
        return "Chunk of compressed file in buffer is longer than a message may be; discarding chunk.  (" +
               DescribeCurrentException() + ")";
    } catch (...) {
        return {};
    }
}

bool ReportMessageHandler::IsPassFailure() { return false; }

void ReportMessageHandler::BeginFile(const FileLocation&, bool) {}

BufferDirectoryScan::BufferDirectoryScan(BufferScanSettings settings, ReportMessageHandler& handler,
                                         const std::atomic<bool>* stopFlag)
    : settings_(std::move(settings)),
      handler_(handler),
      stopFlag_(stopFlag),
      fileBudget_(settings_.maximumDecompressedFileBytes) {}

void BufferDirectoryScan::ScanBufferDirectory() {
    // The root server names its files by an increasing counter, so reading
    // them in name order takes each computer's reports in the order they came
    // and spares the agents needless resend requests.
    std::vector<std::pair<std::string, FileLocation>> files;
    handedBackFound_ = 0;
    for (DirectoryIterator entry(settings_.directory, "*.*"); entry.IsValid(); entry.Next()) {
        if (!entry->IsFile()) continue;
        std::string name = entry->GetName();
        if (IsHandedBackReportName(name)) ++handedBackFound_;
        if (name.empty() || name[0] == '_') continue;
        FileLocation location = entry->GetLocation();
        if (!settings_.skippedFiles.empty() && settings_.skippedFiles.count(location.GetSystemPath())) continue;
        files.emplace_back(std::move(name), std::move(location));
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Two rounds: with a sender budget, every archive but a first turn waits
    // in the first for every other file of the walk. One such archive can
    // fill the walk's message bytes by itself, which ends the walk; without
    // the rounds the next walk would start with the same sender's next
    // archive again, and the reports after them in name order would wait for
    // every archive the sender's budget of the period allows.
    laterFiles_.clear();
    firstRound_ = settings_.senderBudget != nullptr;
    bool walkedAll = true;
    for (const auto& file : files) {
        if (!TakeFile(file.second)) {
            walkedAll = false;
            break;
        }
    }
    firstRound_ = false;
    if (walkedAll) {
        std::vector<LaterFile> later = std::move(laterFiles_);
        laterFiles_.clear();
        WalkInTurns(std::move(later));
    }
    // Files left for the next walk: it comes at once.
    if (deferred_ > 0) groupFull_ = true;
}

bool BufferDirectoryScan::TakeFile(const FileLocation& location) {
    if (stopFlag_ && stopFlag_->load()) return false;
    if (handler_.GetAcceptedMessageCount() >= settings_.maximumMessageGroupSize ||
        (settings_.maximumFiles != 0 && taken_ >= settings_.maximumFiles) ||
        (settings_.maximumMessageGroupBytes != 0 && messageBytes_ >= settings_.maximumMessageGroupBytes)) {
        groupFull_ = true;
        return false;
    }
    ++taken_;
    if (!ProcessReportFile(location)) --taken_;
    return true;
}

void BufferDirectoryScan::WalkInTurns(std::vector<LaterFile> later) {
    // Each sender's files in name order (the walk's own order), and the
    // senders taken by what they decompressed of late, least first, this
    // walk's reading counted as it goes: the one that waited longest for
    // its turn is next, and a sender's backlog, however long, goes one file
    // at a time between the others' files. Senders of the same cost go by
    // the name of the file they give next.
    struct Queue {
        std::vector<FileLocation> files;
        std::vector<std::size_t> order;  // each file's place in the walk's order
        std::size_t next = 0;
        std::size_t retried = static_cast<std::size_t>(-1);  // the file whose first turn ended here
    };
    std::map<std::string, Queue> queues;
    for (std::size_t index = 0; index < later.size(); ++index) {
        Queue& queue = queues[later[index].sender];
        queue.files.push_back(std::move(later[index].location));
        queue.order.push_back(index);
    }
    using Turn = std::tuple<std::uint64_t, std::size_t, const std::string*>;
    std::priority_queue<Turn, std::vector<Turn>, std::greater<>> turns;
    const auto recent = [this](const std::string& sender) {
        return settings_.senderBudget ? settings_.senderBudget->GetRecentSpent(sender) : 0;
    };
    for (const auto& [sender, queue] : queues) turns.emplace(recent(sender), queue.order.front(), &sender);
    while (!turns.empty()) {
        const std::string& sender = *std::get<2>(turns.top());
        turns.pop();
        Queue& queue = queues[sender];
        laterFiles_.clear();
        if (!TakeFile(queue.files[queue.next])) return;
        // A first turn that ended: the file comes again, in its sender's
        // turn by what the first one cost (once; should the cost not have
        // been charged, it waits for the next walk).
        const bool again = !laterFiles_.empty() && queue.retried != queue.next;
        laterFiles_.clear();
        if (again)
            queue.retried = queue.next;
        else
            ++queue.next;
        if (queue.next < queue.files.size()) turns.emplace(recent(sender), queue.order[queue.next], &sender);
    }
}

bool BufferDirectoryScan::ProcessReportFile(const FileLocation& location) {
    const std::string path = location.GetSystemPath();
    const std::string sender = settings_.senderBudget ? ReadReportSender(location) : std::string();
    fileBudget_.Restart();
    file_ = FileCounts{};
    fileRecords_.clear();
    fileRecordBytes_ = 0;
    const SenderCharge charge(settings_.senderBudget, sender, fileBudget_);
    try {
        bool errorFlag = false;
        {
            FileReadingPath file(location);
            if (file.GetSize() == 0) {
                // An empty finished file holds no report: a service stopped
                // while it handed its committed files back left it emptied
                // under its name. It is handed back again, not kept.
                LogStream("debug") << "Report file " << path << " in buffer is empty; handing it back.";
                finished_.push_back(location);
                return true;
            }
            if (settings_.maximumDecompressionRatio != 0)
                fileBudget_.LimitToRatio(settings_.maximumDecompressionRatio, file.GetSize());
            FileReader fileReader(file, 0);
            FileSectionReader sectionReader(fileReader);
            PushBackDataReader content(sectionReader);
            if (!StartsWithArchive(content)) {
                handler_.BeginFile(location, false);
                ProcessReportData(content, 0, errorFlag);
            } else if (!ProcessArchiveFile(location, sender, content, errorFlag)) {
                return false;
            }
        }
        if (errorFlag) {
            LogStream("critical") << "Encountered at least one error while processing archive file " << path
                                  << " in buffer; the archive was processed, but at least one part of it was "
                                     "discarded: "
                                  << DescribeFileCounts(location, sender) << ".";
            KeepBadDocument(location, settings_.badDocuments);
        }
        finished_.push_back(location);
        return true;
    } catch (const EndOfFileError& error) {
        if (handler_.IsPassFailure()) throw;
        LogStream("critical") << "EndOfFileError (" << error.GetCode() << ") encountered reading file " << path
                              << " in buffer; discarding. (from " << SenderOf(location, sender) << ")";
        KeepBadDocument(location, settings_.badDocuments);
        finished_.push_back(location);
    } catch (const DecompressionRatioExceeded&) {
        DiscardInflatingPastRatio(location, SenderOf(location, sender));
    } catch (const DecompressedFileTooLarge&) {
        DiscardOverLimit(location, sender);
    } catch (const MaxMessageDepthExceeded&) {
        DiscardOverLimit(location, sender);
    } catch (const UntrustedByteLimitExceeded&) {
        DiscardOverLimit(location, sender);
    } catch (const FormatError&) {
        // A damaged file, not an unreadable one (the format errors are file
        // errors too): discarded like any other failure of its content.
        if (handler_.IsPassFailure()) throw;
        DiscardUnreadable(location, sender);
    } catch (const FileIOError& error) {
        if (handler_.IsPassFailure()) throw;
        LogStream(error.GetCode() == 32 ? "debug" : "critical")
            << "File IO error (" << error.GetCode() << ") encountered reading file " << path
            << " in buffer; will try again later.";
    } catch (...) {
        if (handler_.IsPassFailure()) throw;
        DiscardUnreadable(location, sender);
    }
    return true;
}

std::string BufferDirectoryScan::SenderOf(const FileLocation& location, const std::string& sender) const {
    const std::string from = settings_.senderBudget ? sender : ReadReportSender(location);
    return from.empty() ? std::string("a sender unknown") : from;
}

std::uint64_t BufferDirectoryScan::FirstTurnLeft(const std::string& sender) const {
    // A first turn that ended short of its bytes (the read that would have
    // passed them was not made) leaves no other in this walk.
    if (!settings_.senderBudget || firstTurnsEnded_.count(sender) != 0) return 0;
    const std::uint64_t recent = settings_.senderBudget->GetRecentSpent(sender);
    return recent < settings_.firstTurnBytes ? settings_.firstTurnBytes - recent : 0;
}

bool BufferDirectoryScan::ProcessArchiveFile(const FileLocation& location, const std::string& sender,
                                             DataReader& content, bool& errorFlag) {
    // A sender that decompressed less than a first turn's bytes of late gets
    // a first turn of what is left of them, before the others' full turns
    // and whatever the budgets: an ordinary agent's archive fits in it, and
    // a bomb from an address never seen before costs no more than that
    // before the senders of the archives behind it have had theirs.
    const std::uint64_t firstTurnLeft = FirstTurnLeft(sender);
    const bool firstTurn = firstTurnLeft != 0;
    if (!firstTurn) {
        if (settings_.senderBudget &&
            MustWaitForNextPeriod(sender, location.GetSystemPath(), SenderDecompressionBudget::Clock::now())) {
            ++waiting_;
            return false;
        }
        if (firstRound_) {
            laterFiles_.push_back({sender, location});
            return false;
        }
        if (settings_.maximumDecompressedFileBytes != 0 &&
            walkArchiveBytes_ >= settings_.maximumDecompressedFileBytes) {
            ++deferred_;
            return false;
        }
    }
    if (firstTurn) fileBudget_.LimitToTurn(firstTurnLeft);
    // Read through once, every checksum checked, its messages kept; then
    // handed on, a part found damaged or past a bound dropped alone.
    LeafMessageSpool spool(settings_.maximumMessageSize == 0 ? 0 : settings_.maximumMessageSize + 1ull);
    enum class End { Whole, PastABound, Damaged } end = End::Whole;
    std::string why;
    const auto spent = [&] { walkArchiveBytes_ += fileBudget_.GetSpent(); };
    try {
        CollectReportData(content, 0, spool);
    } catch (const DecompressionTurnEnded&) {
        spent();
        firstTurnsEnded_.insert(sender);
        laterFiles_.push_back({sender, location});
        return false;
    } catch (const DecompressionRatioExceeded&) {
        spent();
        throw;  // the whole file is set aside, as the ratio's setting asks
    } catch (const DecompressedFileTooLarge&) {
        end = End::PastABound;
        why = DescribeCurrentException();
    } catch (const UntrustedByteLimitExceeded&) {
        end = End::PastABound;
        why = DescribeCurrentException();
    } catch (const FormatError&) {
        end = End::Damaged;
        why = DescribeCurrentException();
    } catch (const FileIOError&) {
        // Not the file's fault (its disk, the spool's): read again later.
        spent();
        throw;
    } catch (...) {
        end = End::Damaged;
        why = DescribeCurrentException();
    }
    spent();
    handler_.BeginFile(location, true);
    // A damaged file's messages are handed on only where a sound archive of
    // their own vouches for them; a file read whole or stopped at a bound
    // hands on every message read to its end (as sound as a plain post).
    HandleSpooledMessages(spool, end == End::Damaged, errorFlag);
    if (end == End::Whole) return true;
    const std::string path = location.GetSystemPath();
    if (end == End::PastABound)
        LogStream("critical") << "Report file " << path
                              << " in buffer goes past a limit on what one file may cost; keeping it as a bad "
                                 "document after the reports before the limit: "
                              << why << " (" << DescribeFileCounts(location, sender) << ")";
    else
        LogStream("critical") << "Unexpected exception encountered parsing file " << path << "; discarding: " << why
                              << " (" << DescribeFileCounts(location, sender) << ")";
    errorFlag = false;  // the line above says it all
    KeepBadDocument(location, settings_.badDocuments);
    return true;
}

std::string BufferDirectoryScan::DescribeFileCounts(const FileLocation& location, const std::string& sender) const {
    std::string text = std::to_string(file_.handedOn) + " of its " + std::to_string(file_.messages) +
                       " reports went on, " + std::to_string(file_.failed) + " were discarded";
    if (file_.droppedParts != 0) text += ", and " + std::to_string(file_.droppedParts) + " damaged parts";
    if (file_.copies != 0) text += ", " + std::to_string(file_.copies) + " copies of archives in it passed over";
    if (file_.failed + file_.droppedParts > kNamedFailuresPerFile)
        text += " (the first " + std::to_string(kNamedFailuresPerFile) + " named above)";
    return text + "; from " + SenderOf(location, sender);
}

bool BufferDirectoryScan::MustWaitForNextPeriod(const std::string& sender, const std::string& path,
                                                SenderDecompressionBudget::Clock::time_point now) {
    SenderDecompressionBudget& budget = *settings_.senderBudget;
    switch (budget.MustWait(sender, now)) {
        case SenderDecompressionBudget::Wait::None: return false;
        case SenderDecompressionBudget::Wait::Sender:
            if (budget.FirstWaitOfPeriod(sender, now)) {
                LogStream("debug") << "Report archives from " << (sender.empty() ? "senders unknown" : sender)
                                   << " wait for the next " << budget.GetPeriod().count()
                                   << " seconds: they decompressed " << budget.GetSpent(sender)
                                   << " bytes in this period, the most one sender may (" << budget.GetLimit()
                                   << "); first waiting: " << path;
            }
            return true;
        case SenderDecompressionBudget::Wait::AllSenders:
            if (budget.FirstAllSendersWaitOfPeriod(now)) {
                LogStream("debug") << "Report archives of every sender wait for the next " << budget.GetPeriod().count()
                                   << " seconds: all senders' archives decompressed " << budget.GetAllSendersSpent()
                                   << " bytes in this period, the most they may together ("
                                   << budget.GetAllSendersLimit() << "); plain reports go on; first waiting: " << path;
            }
            return true;
    }
    return false;
}

void BufferDirectoryScan::DiscardOverLimit(const FileLocation& location, const std::string& sender) {
    LogStream("critical") << "Report file " << location.GetSystemPath()
                          << " in buffer goes past a limit on what one file may cost; keeping it as a bad document: "
                          << DescribeCurrentException() << " (from " << SenderOf(location, sender) << ")";
    KeepBadDocument(location, settings_.badDocuments);
    finished_.push_back(location);
}

void BufferDirectoryScan::DiscardInflatingPastRatio(const FileLocation& location, const std::string& sender) {
    LogStream("critical") << "Report file " << location.GetSystemPath() << " from " << sender
                          << " in buffer inflates past " << settings_.maximumDecompressionRatio
                          << " times its size, more than any report does; keeping it as a bad document: "
                          << DescribeCurrentException();
    KeepBadDocument(location, settings_.badDocuments);
    finished_.push_back(location);
}

void BufferDirectoryScan::DiscardUnreadable(const FileLocation& location, const std::string& sender) {
    LogStream("critical") << "Unexpected exception encountered parsing file " << location.GetSystemPath()
                          << "; discarding: " << DescribeCurrentException() << " (from " << SenderOf(location, sender)
                          << ")";
    KeepBadDocument(location, settings_.badDocuments);
    finished_.push_back(location);
}

bool BufferDirectoryScan::WalkReportData(DataReader& reader, std::uint32_t depth, const LeafReceiver& leaf,
                                         const RecordReceiver& record) {
    if (depth > settings_.maxMessageDepth) throw MaxMessageDepthExceeded(depth);
    PushBackDataReader pushBack(reader);
    std::array<char, 8> head{};
    pushBack.ReadExactly(MutableData(head.data(), head.size()));
    pushBack.PushBack(ConstData(head.data(), head.size()));
    if (!IsCompressedReportTag(ConstData(head.data(), head.size()))) {
        leaf(pushBack);
        return false;
    }
    std::unique_ptr<CompressedFileReader> archive = OpenCompressedReport(pushBack);
    if (settings_.checkCompressedMessageSize) archive->SetLengthLimit(settings_.maximumCompressedMessageSize);
    openArchives_.push_back(archive.get());
    struct Closing {
        std::vector<const CompressedFileReader*>& open;
        ~Closing() { open.pop_back(); }
    } closing{openArchives_};
    BudgetedArchiveReader payload(*archive, fileBudget_);
    while (payload.HasMore()) {
        const std::uint64_t length = ReadRecordLength(payload);
        CompressedFileSectionReader body(payload, length);
        record(body, depth + 1);
    }
    EndArchive(*archive);
    return true;
}

void BufferDirectoryScan::ProcessReportData(DataReader& reader, std::uint32_t depth, bool& errorFlag) {
    WalkReportData(
        reader, depth,
        [&](DataReader& content) {
            MessageReader message(content, settings_.maximumMessageSize, messageBytes_);
            handler_.HandleMessage(message);
        },
        [&](CompressedFileSectionReader& body, std::uint32_t level) { HandleRecord(body, level, errorFlag); });
}

void BufferDirectoryScan::HandleRecord(DataReader& body, std::uint32_t depth, bool& errorFlag) {
    try {
        ProcessReportData(body, depth, errorFlag);
    } catch (...) {
        if (handler_.IsPassFailure()) throw;
        const std::string line = handler_.DescribeRecordFailure();
        if (line.empty()) throw;
        errorFlag = true;
        ++file_.failed;
        if (file_.failed + file_.droppedParts <= kNamedFailuresPerFile) LogStream("critical") << line;
    }
}

void BufferDirectoryScan::CollectReportData(DataReader& reader, std::uint32_t depth, LeafMessageSpool& spool) {
    const std::size_t first = spool.GetCount();
    const bool archive = WalkReportData(
        reader, depth, [&](DataReader& content) { spool.Take(content); },
        [&](CompressedFileSectionReader& body, std::uint32_t level) { CollectRecord(body, level, spool); });
    // Its checksum held: it vouches for every message in it.
    if (archive) spool.Vouch(first);
}

namespace {

// A record body this long at most is read whole to tell a copy of one before
// (an archive nested in archives of many copies of it is a bomb; no report
// is the worse for its copy passed over), and all of a file's such bodies
// that are kept to compare hold this much at most.
constexpr std::uint64_t kComparedRecordBytes = 64 * 1024;
constexpr std::size_t kComparedFileBytes = 1u << 20;

}  // namespace

void BufferDirectoryScan::CollectRecord(CompressedFileSectionReader& body, std::uint32_t depth,
                                        LeafMessageSpool& spool) {
    if (body.GetLength() >= CompressedFileFormat::kTagSize && body.GetLength() <= kComparedRecordBytes &&
        fileRecordBytes_ < kComparedFileBytes) {
        std::string bytes(static_cast<std::size_t>(body.GetLength()), '\0');
        body.ReadExactly(MutableData(bytes.data(), bytes.size()));
        if (IsCompressedReportTag(ConstData(bytes.data(), CompressedFileFormat::kTagSize))) {
            if (fileRecords_.count(bytes) != 0) {
                ++file_.copies;
                return;
            }
            fileRecordBytes_ += bytes.size();
            fileRecords_.insert(bytes);
        }
        SpooledRecordReader whole{ConstData(bytes)};
        CollectRecordContent(whole, depth, spool);
        return;
    }
    CollectRecordContent(body, depth, spool);
}

void BufferDirectoryScan::CollectRecordContent(DataReader& body, std::uint32_t depth, LeafMessageSpool& spool) {
    const std::size_t first = spool.GetCount();
    const std::size_t around = openArchives_.size();
    // What ends the whole file: its budget or turn spent (every read raises
    // from then on), or an archive around the record past its own bound (it
    // reads no more).
    const auto endsTheFile = [&] {
        if (fileBudget_.IsPassed()) return true;
        if (!settings_.checkCompressedMessageSize) return false;
        for (std::size_t index = 0; index < around; ++index)
            if (openArchives_[index]->GetBytesRead() > settings_.maximumCompressedMessageSize) return true;
        return false;
    };
    // Otherwise a record that is an archive damaged, nested too deep or past
    // the bound of one archive goes alone, its messages with it. The archive
    // around it reads on past its body (a damage of that archive itself
    // shows at its next record or its end).
    const auto dropAlone = [&] {
        spool.DropFrom(first);
        ++file_.droppedParts;
        if (file_.failed + file_.droppedParts <= kNamedFailuresPerFile)
            LogStream("critical") << "Part of compressed file in buffer is damaged or past a limit; discarding it.  ("
                                  << DescribeCurrentException() << ")";
    };
    try {
        CollectReportData(body, depth, spool);
    } catch (const FormatError&) {
        if (endsTheFile()) throw;
        dropAlone();
    } catch (const FileIOError&) {
        throw;  // not the content's fault: the file is read again later
    } catch (...) {
        if (endsTheFile()) throw;
        dropAlone();
    }
}

void BufferDirectoryScan::HandleSpooledMessages(const LeafMessageSpool& spool, bool vouchedOnly, bool& errorFlag) {
    for (std::size_t index = 0; index < spool.GetCount(); ++index) {
        ++file_.messages;
        if (vouchedOnly && !spool.IsVouched(index)) {
            ++file_.failed;
            continue;
        }
        const std::string bytes = spool.Read(index);
        SpooledRecordReader record{ConstData(bytes)};
        const std::uint32_t failedBefore = file_.failed;
        // A message is never an archive: depth 0 takes it as one message.
        HandleRecord(record, 0, errorFlag);
        if (file_.failed == failedBefore) ++file_.handedOn;
    }
    if (file_.droppedParts != 0) errorFlag = true;
}

void BufferDirectoryScan::VerifyReportData(DataReader& reader, std::uint32_t depth) {
    WalkReportData(
        reader, depth, [](DataReader&) {},
        [&](CompressedFileSectionReader& body, std::uint32_t level) { VerifyReportData(body, level); });
}

void BufferDirectoryScan::EndArchive(CompressedFileReader& archive) {
    // The limits before the end: a limit passed while a record's rest was
    // skipped (the skipping swallows its errors) leaves the archive failed or
    // the budget spent, and the file is refused for that limit, not as damaged.
    fileBudget_.RequireRoom(0);
    if (settings_.checkCompressedMessageSize && archive.GetBytesRead() > settings_.maximumCompressedMessageSize) {
        throw UntrustedByteLimitExceeded();
    }
    archive.VerifyEnd();
}

namespace {

// Deleting a file may wait for the disk: a filesystem that discards the
// blocks it frees does so within the unlink, a few milliseconds each on this
// kind of machine, which would make the deletion of a pass's thousand files
// take longer than writing their rows. Those waits overlap, so a pass deletes
// its files over several threads, each taking the next file in turn.
constexpr std::size_t kDeletingThreads = 16;
constexpr std::size_t kFilesPerDeletingThread = 16;  // fewer files: fewer threads

// Hands a finished file back under "_~" and its name; false when that name
// is taken (a file the root server may be writing over, never replaced) or
// the rename fails otherwise, and the file is to be deleted instead.
bool HandBack(const FileLocation& location) {
    const std::string name = HandedBackReportName(location.GetLeafName());
    // Its content is of no use once its rows are committed or it is kept as
    // a bad document: given up before the rename, so that a handed-back file
    // holds no room of the disk, which no limit of the buffer directory
    // counts (a post writing over it empties it anyway). One that cannot be
    // emptied is deleted instead.
    if (::truncate(location.GetSystemPath().c_str(), 0) != 0) {
        if (errno == ENOENT) throw FileNotFoundError();
        return false;
    }
    try {
        MoveFileNew(location, FileLocation::FileLocationJoin(location.GetDirectory(), name.c_str()));
        return true;
    } catch (const FileNotFoundError&) {
        throw;  // gone already: nothing to delete either
    } catch (const FileIOError&) {
        return false;
    }
}

}  // namespace

std::size_t BufferDirectoryScan::DeleteFinishedFiles() {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> deleted{0};
    std::atomic<std::size_t> handedBack{0};
    const std::size_t room =
        settings_.maximumHandedBackFiles > handedBackFound_ ? settings_.maximumHandedBackFiles - handedBackFound_ : 0;
    std::atomic<std::size_t> roomTaken{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto deleteInTurn = [&] {
        for (std::size_t index = next++; index < finished_.size(); index = next++) {
            const FileLocation& location = finished_[index];
            try {
                bool gone = false;
                if (roomTaken++ < room) {
                    try {
                        gone = HandBack(location);
                    } catch (const FileNotFoundError&) {
                        gone = true;
                    }
                    if (gone) ++handedBack;
                }
                if (!gone) DeleteFileOrDirectoryIfPresent(location);
                ++deleted;
            } catch (const FileIOError& error) {
                LogStream(error.GetCode() == 32 ? "debug" : "critical")
                    << "File IO error (" << error.GetCode() << ") encountered reading file " << location.GetSystemPath()
                    << " in buffer; will try again later.";
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failureLock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    const std::size_t threadCount = std::min(kDeletingThreads, finished_.size() / kFilesPerDeletingThread);
    std::vector<std::thread> helpers;
    for (std::size_t started = 1; started < threadCount; ++started) {
        try {
            helpers.emplace_back(deleteInTurn);
        } catch (const std::system_error&) {
            break;  // the threads there are delete them all
        }
    }
    deleteInTurn();
    for (std::thread& helper : helpers) helper.join();
    finished_.clear();
    handedBackFound_ += handedBack;
    handedBack_ += handedBack;
    if (failure) std::rethrow_exception(failure);
    return deleted;
}

std::size_t BufferDirectoryScan::DiscardFinishedFiles() {
    for (const FileLocation& location : finished_) KeepBadDocument(location, settings_.badDocuments);
    return DeleteFinishedFiles();
}
