#include "ReportIngest/Buffer/BufferDirectoryScan.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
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

// What the heads of an honest file's records add to its longest message: a
// relay's bundle of hundreds of files, an agent's archive of one report.
constexpr std::uint64_t kHonestRecordHeads = 64 * 1024;

// The name of a file of the walk's listing, or a name looked for in it.
const std::string& ListedFileName(const std::string& name) { return name; }
const std::string& ListedFileName(const std::pair<std::string, FileLocation>& file) { return file.first; }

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

// Charges what a file decompressed to its party, whatever way its reading
// ended.
class PartyCharge {
public:
    PartyCharge(SenderDecompressionBudget* budget, const ReportParty& party, const DecompressionBudget& file)
        : budget_(budget), party_(party), file_(file) {}
    PartyCharge(const PartyCharge&) = delete;
    PartyCharge& operator=(const PartyCharge&) = delete;
    ~PartyCharge() {
        if (!budget_) return;
        try {
            budget_->Spend(party_, file_.GetSpent(), SenderDecompressionBudget::Clock::now());
        } catch (...) {
            // No memory for the account: the file goes uncharged.
        }
    }

private:
    SenderDecompressionBudget* budget_;
    const ReportParty& party_;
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
    if (settings_.senderBudget) {
        settings_.senderBudget->ForgetFilesPastHonestUnless([&](const std::string& name) {
            return std::binary_search(files.begin(), files.end(), name, [](const auto& a, const auto& b) {
                return ListedFileName(a) < ListedFileName(b);
            });
        });
    }
    // Two rounds: with a sender budget, every archive read in its party's
    // turns waits in the first for every other file of the walk. One such
    // archive can fill the walk's message bytes by itself, which ends the
    // walk; without the rounds the next walk would start with the same
    // party's next archive again, and the reports after them in name order
    // would wait for every archive the party's budget of the period allows.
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
    // Each party's files in name order (the walk's own order); the senders
    // taken by what they decompressed of late, least first, this walk's
    // reading counted as it goes, and within the sender its parties the
    // same way: the one that waited longest for its turn is next, and a
    // backlog, however long, goes one file at a time between the others'
    // files. Senders or parties of the same cost go by the name of the file
    // they give next.
    struct Queue {
        std::vector<FileLocation> files;
        std::vector<std::size_t> order;  // each file's place in the walk's order
        std::size_t next = 0;
    };
    using Turn = std::tuple<std::uint64_t, std::size_t, const std::string*>;
    using Turns = std::priority_queue<Turn, std::vector<Turn>, std::greater<>>;
    struct Sender {
        std::map<std::string, Queue> parties;  // by agent
        Turns turns;
    };
    std::map<std::string, Sender> senders;
    for (std::size_t index = 0; index < later.size(); ++index) {
        Queue& queue = senders[later[index].party.sender].parties[later[index].party.agent];
        queue.files.push_back(std::move(later[index].location));
        queue.order.push_back(index);
    }
    const auto recent = [this](const std::string& sender, const std::string* agent) {
        if (!settings_.senderBudget) return std::uint64_t{0};
        return agent ? settings_.senderBudget->GetRecentPartySpent(ReportParty{sender, *agent})
                     : settings_.senderBudget->GetRecentSpent(sender);
    };
    Turns turns;
    for (auto& [name, sender] : senders) {
        for (const auto& [agent, queue] : sender.parties)
            sender.turns.emplace(recent(name, &agent), queue.order.front(), &agent);
        turns.emplace(recent(name, nullptr), std::get<1>(sender.turns.top()), &name);
    }
    while (!turns.empty()) {
        const std::string& name = *std::get<2>(turns.top());
        turns.pop();
        Sender& sender = senders[name];
        const std::string& agent = *std::get<2>(sender.turns.top());
        sender.turns.pop();
        Queue& queue = sender.parties[agent];
        if (!TakeFile(queue.files[queue.next++])) return;
        if (queue.next < queue.files.size())
            sender.turns.emplace(recent(name, &agent), queue.order[queue.next], &agent);
        if (!sender.turns.empty()) turns.emplace(recent(name, nullptr), std::get<1>(sender.turns.top()), &name);
    }
}

bool BufferDirectoryScan::ProcessReportFile(const FileLocation& location) {
    const std::string path = location.GetSystemPath();
    const ReportParty party =
        settings_.senderBudget ? ReportParty{ReadReportSender(location), ReadReportAgent(location)} : ReportParty{};
    fileBudget_.Restart();
    file_ = FileCounts{};
    fileRecords_.clear();
    notedRecords_.clear();
    fileRecordBytes_ = 0;
    const PartyCharge charge(settings_.senderBudget, party, fileBudget_);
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
            } else if (!ProcessArchiveFile(location, party, file.GetSize(), content, errorFlag)) {
                return false;
            }
        }
        if (errorFlag) {
            LogStream("critical") << "Encountered at least one error while processing archive file " << path
                                  << " in buffer; the archive was processed, but at least one part of it was "
                                     "discarded: "
                                  << DescribeFileCounts(location, party) << ".";
            KeepBadDocument(location, settings_.badDocuments);
        }
        finished_.push_back(location);
        return true;
    } catch (const EndOfFileError& error) {
        if (handler_.IsPassFailure()) throw;
        LogStream("critical") << "EndOfFileError (" << error.GetCode() << ") encountered reading file " << path
                              << " in buffer; discarding. (from " << PartyOf(location, party) << ")";
        KeepBadDocument(location, settings_.badDocuments);
        finished_.push_back(location);
    } catch (const DecompressionRatioExceeded&) {
        DiscardInflatingPastRatio(location, PartyOf(location, party));
    } catch (const DecompressedFileTooLarge&) {
        DiscardOverLimit(location, party);
    } catch (const MaxMessageDepthExceeded&) {
        DiscardOverLimit(location, party);
    } catch (const UntrustedByteLimitExceeded&) {
        DiscardOverLimit(location, party);
    } catch (const FormatError&) {
        // A damaged file, not an unreadable one (the format errors are file
        // errors too): discarded like any other failure of its content.
        if (handler_.IsPassFailure()) throw;
        DiscardUnreadable(location, party);
    } catch (const FileIOError& error) {
        if (handler_.IsPassFailure()) throw;
        LogStream(error.GetCode() == 32 ? "debug" : "critical")
            << "File IO error (" << error.GetCode() << ") encountered reading file " << path
            << " in buffer; will try again later.";
    } catch (...) {
        if (handler_.IsPassFailure()) throw;
        DiscardUnreadable(location, party);
    }
    return true;
}

std::string BufferDirectoryScan::PartyOf(const FileLocation& location, const ReportParty& party) const {
    const ReportParty named =
        settings_.senderBudget ? party : ReportParty{ReadReportSender(location), ReadReportAgent(location)};
    const std::string sender = named.sender.empty() ? std::string("a sender unknown") : named.sender;
    return named.agent.empty() ? sender : named.agent + " through " + sender;
}

std::uint64_t BufferDirectoryScan::HonestBytes(std::uint64_t fileBytes) const {
    // As InflatesAsHonestContent: up to one byte short of the next multiple
    // of the file's size and one.
    const std::uint64_t ratio = settings_.honestInflation;
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t bytes = fileBytes >= most / ratio - 1 ? most : (fileBytes + 1) * ratio - 1;
    // At most the longest message and the heads of the records around it.
    if (settings_.maximumMessageSize != 0)
        bytes = std::min<std::uint64_t>(bytes, settings_.maximumMessageSize + kHonestRecordHeads);
    return bytes;
}

bool BufferDirectoryScan::ProcessArchiveFile(const FileLocation& location, const ReportParty& party,
                                             std::uint64_t fileBytes, DataReader& content, bool& errorFlag) {
    // An archive is first read as far as honest content of its size
    // inflates, in the walk's name order and whatever the budgets, so that
    // an agent's archive, a relay's bundle and a NAT address's archives go
    // in at once whatever others send. One that inflates further (a bomb), and
    // every archive of a party that sent one lately, is read in its party's
    // turns within its party's budget.
    bool honestLook = false;
    if (settings_.senderBudget) {
        SenderDecompressionBudget& budget = *settings_.senderBudget;
        const auto now = SenderDecompressionBudget::Clock::now();
        honestLook = settings_.honestInflation != 0 && !budget.IsFilePastHonest(location.GetLeafName()) &&
                     !budget.WentPastHonestLately(party, now);
        if (!honestLook) {
            if (MustWaitForNextPeriod(party, location.GetSystemPath(), now)) {
                ++waiting_;
                return false;
            }
            if (firstRound_) {
                laterFiles_.push_back({party, location});
                return false;
            }
            if (settings_.maximumDecompressedFileBytes != 0 &&
                walkArchiveBytes_ >= settings_.maximumDecompressedFileBytes) {
                ++deferred_;
                return false;
            }
        }
    }
    if (honestLook) fileBudget_.LimitToHonestContent(HonestBytes(fileBytes));
    // Read through once, every checksum checked, its messages kept; then
    // handed on, a part found damaged or past a bound dropped alone.
    LeafMessageSpool spool(settings_.maximumMessageSize == 0 ? 0 : settings_.maximumMessageSize + 1ull);
    enum class End { Whole, PastABound, Damaged } end = End::Whole;
    std::string why;
    const auto spent = [&] { walkArchiveBytes_ += fileBudget_.GetSpent(); };
    try {
        CollectReportData(content, 0, spool);
    } catch (const InflatesPastHonestContent&) {
        spent();
        SenderDecompressionBudget& budget = *settings_.senderBudget;
        budget.NoteFilePastHonest(location.GetLeafName());
        budget.NotePastHonest(party, SenderDecompressionBudget::Clock::now());
        LogStream("debug") << "Report file " << location.GetSystemPath() << " from " << PartyOf(location, party)
                           << " inflates past " << fileBudget_.GetSpent() << " bytes, more than honest content of its "
                           << fileBytes
                           << " bytes does; it and the further archives of its party are read in its "
                              "party's turns, within its budget.";
        if (firstRound_) {
            laterFiles_.push_back({party, location});
        } else {
            ++deferred_;
        }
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
                              << why << " (" << DescribeFileCounts(location, party) << ")";
    else
        LogStream("critical") << "Unexpected exception encountered parsing file " << path << "; discarding: " << why
                              << " (" << DescribeFileCounts(location, party) << ")";
    errorFlag = false;  // the line above says it all
    KeepBadDocument(location, settings_.badDocuments);
    return true;
}

std::string BufferDirectoryScan::DescribeFileCounts(const FileLocation& location, const ReportParty& party) const {
    std::string text = std::to_string(file_.handedOn) + " of its " + std::to_string(file_.messages) +
                       " reports went on, " + std::to_string(file_.failed) + " were discarded";
    if (file_.droppedParts != 0) text += ", and " + std::to_string(file_.droppedParts) + " damaged parts";
    if (file_.copies != 0) text += ", " + std::to_string(file_.copies) + " copies of archives in it passed over";
    if (file_.failed + file_.droppedParts > kNamedFailuresPerFile)
        text += " (the first " + std::to_string(kNamedFailuresPerFile) + " named above)";
    return text + "; from " + PartyOf(location, party);
}

bool BufferDirectoryScan::MustWaitForNextPeriod(const ReportParty& party, const std::string& path,
                                                SenderDecompressionBudget::Clock::time_point now) {
    SenderDecompressionBudget& budget = *settings_.senderBudget;
    const SenderDecompressionBudget::Wait wait = budget.MustWait(party, now);
    if (wait == SenderDecompressionBudget::Wait::None) return false;
    if (!budget.FirstWaitOfPeriod(party, wait, now)) return true;
    const std::string sender = party.sender.empty() ? std::string("senders unknown") : party.sender;
    switch (wait) {
        case SenderDecompressionBudget::Wait::None: break;
        case SenderDecompressionBudget::Wait::Sender:
            LogStream("debug") << "Report archives from " << sender << " wait for the next "
                               << budget.GetPeriod().count() << " seconds: they decompressed "
                               << budget.GetSpent(party.sender) << " bytes in this period, the most one sender may ("
                               << budget.GetLimit() << "); first waiting: " << path;
            break;
        case SenderDecompressionBudget::Wait::Party:
            LogStream("debug") << "Report archives from "
                               << (party.agent.empty() ? sender + " itself" : party.agent + " through " + sender)
                               << " wait for the next " << budget.GetPeriod().count() << " seconds: they decompressed "
                               << budget.GetPartySpent(party) << " bytes in this period, their share ("
                               << budget.GetShare(party.sender) << ") of the most " << sender << " may ("
                               << budget.GetLimit() << "); first waiting: " << path;
            break;
        case SenderDecompressionBudget::Wait::AllSenders:
            LogStream("debug") << "Report archives of every sender wait for the next " << budget.GetPeriod().count()
                               << " seconds: all senders' archives decompressed " << budget.GetAllSendersSpent()
                               << " bytes in this period, the most they may together (" << budget.GetAllSendersLimit()
                               << "); plain reports and honest content go on; first "
                                  "waiting: "
                               << path;
            break;
    }
    return true;
}

void BufferDirectoryScan::DiscardOverLimit(const FileLocation& location, const ReportParty& party) {
    LogStream("critical") << "Report file " << location.GetSystemPath()
                          << " in buffer goes past a limit on what one file may cost; keeping it as a bad document: "
                          << DescribeCurrentException() << " (from " << PartyOf(location, party) << ")";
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

void BufferDirectoryScan::DiscardUnreadable(const FileLocation& location, const ReportParty& party) {
    LogStream("critical") << "Unexpected exception encountered parsing file " << location.GetSystemPath()
                          << "; discarding: " << DescribeCurrentException() << " (from " << PartyOf(location, party)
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
        const bool archive = IsCompressedReportTag(ConstData(bytes.data(), CompressedFileFormat::kTagSize));
        if (archive && fileRecords_.count(bytes) != 0) {
            ++file_.copies;
            return;
        }
        SpooledRecordReader whole{ConstData(bytes)};
        // Noted once read sound, no part of it dropped: a copy of a record
        // dropped (damaged, too deep, or with a damaged archive around it,
        // which takes back what was noted in it) is read where it stands.
        const std::uint32_t droppedBefore = file_.droppedParts;
        CollectRecordContent(whole, depth, spool);
        if (archive && file_.droppedParts == droppedBefore) {
            fileRecordBytes_ += bytes.size();
            notedRecords_.push_back(fileRecords_.insert(std::move(bytes)).first);
        }
        return;
    }
    CollectRecordContent(body, depth, spool);
}

void BufferDirectoryScan::DropRecord(LeafMessageSpool& spool, std::size_t firstMessage, std::size_t firstNoted) {
    spool.DropFrom(firstMessage);
    for (std::size_t index = firstNoted; index < notedRecords_.size(); ++index) {
        fileRecordBytes_ -= notedRecords_[index]->size();
        fileRecords_.erase(notedRecords_[index]);
    }
    notedRecords_.resize(std::min(firstNoted, notedRecords_.size()));
    ++file_.droppedParts;
}

void BufferDirectoryScan::CollectRecordContent(DataReader& body, std::uint32_t depth, LeafMessageSpool& spool) {
    const std::size_t first = spool.GetCount();
    const std::size_t firstNoted = notedRecords_.size();
    const std::size_t around = openArchives_.size();
    const DecompressionBudget::Mark mark = fileBudget_.GetMark();
    // What ends the whole file: its budget or honest bound spent (every read
    // raises from then on), or an archive around the record past its own
    // bound (it reads no more).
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
        DropRecord(spool, first, firstNoted);
        if (file_.failed + file_.droppedParts <= kNamedFailuresPerFile)
            LogStream("critical") << "Part of compressed file in buffer is damaged or past a limit; discarding it.  ("
                                  << DescribeCurrentException() << ")";
    };
    // A record that holds more than half the file's bound by itself when the
    // file passes it (the innermost such: a bomb among a relay's records, not
    // the bundle of a tier around it) goes alone too, its rest skipped by its
    // length, and its bytes count no more against the bound, so that its
    // neighbours are read on (twice the bound in all, at most).
    const auto leftOutAlone = [&] {
        const std::uint64_t limit = fileBudget_.GetLimit();
        if (depth == 0 || limit == 0 || fileBudget_.GetSpent() - mark.spent <= limit / 2 ||
            !fileBudget_.LeaveOutSince(mark))
            return false;
        // Its rest too, read only to find the records after it: a read past
        // twice the bound raises, and the file stops there after all.
        std::array<char, 4096> rest{};
        while (body.HasMore()) {
            body.ReadSome(MutableData(rest.data(), rest.size()));
            fileBudget_.LeaveOutSince(mark);
        }
        DropRecord(spool, first, firstNoted);
        if (file_.failed + file_.droppedParts <= kNamedFailuresPerFile)
            LogStream("critical") << "Part of compressed file in buffer decompresses past the limit of " << limit
                                  << " bytes for one file by itself; discarding it, the parts beside it go on.";
        return true;
    };
    try {
        CollectReportData(body, depth, spool);
    } catch (const DecompressedFileTooLarge&) {
        if (!leftOutAlone()) throw;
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
