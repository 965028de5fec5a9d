#include "RootServer/ClientRegister/ClientRegistrationList.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Pipeline/ReadFileLines.h"

namespace {

constexpr std::uint64_t kMicrosecondsPerDay = 86400ull * 1000000ull;
constexpr std::uint64_t kShortestPermanentExpiry = 15 * kMicrosecondsPerDay;

std::uint32_t NowSeconds() { return static_cast<std::uint32_t>(std::time(nullptr)); }

bool PathExists(const std::string& path) { return FileItem().Find(FileLocation(path)); }

// Reads the list file's lines into records; counts the corrupt ones.
class RegistrationLineReceiver : public LineReceiver {
public:
    explicit RegistrationLineReceiver(std::vector<ClientRegistrationListItem>& items, std::uint64_t& corrupt)
        : items_(items), corrupt_(corrupt) {}

    void ReceiveText(ConstData text) override { line_.append(text.begin, text.size()); }
    void EndOfLine(std::uint64_t, std::uint64_t) override {
        ClientRegistrationListItem item;
        if (ParseRegistrationLine(ConstData(line_), item))
            items_.push_back(item);
        else
            ++corrupt_;
        line_.clear();
    }

private:
    std::vector<ClientRegistrationListItem>& items_;
    std::uint64_t& corrupt_;
    std::string line_;
};

std::mutex& ProcessListMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<ClientRegistrationList>& ProcessList() {
    static std::unique_ptr<ClientRegistrationList> list;
    return list;
}

}  // namespace

ClientRegistrationList::ClientRegistrationList(const ClientRegisterConfiguration& configuration,
                                               std::uint32_t activityPeriod)
    : configuration_(configuration),
      path_(configuration.GetRegistrationListPath()),
      disableCollisionDetection_(configuration.DisableCollisionDetection != 0),
      activityPeriod_(activityPeriod),
      changeCounter_(configuration.ThisServerSequence) {
    std::random_device device;
    std::seed_seq seed{device(), device(), static_cast<unsigned>(std::clock()),
                       static_cast<unsigned>(std::time(nullptr))};
    idGenerator_.seed(seed);
    const FileLocation location(path_);
    temporaryPath_ =
        FileLocation::FileLocationJoin(location.GetDirectory(), ("~" + location.GetLeafName()).c_str()).str();
    {
        std::lock_guard<std::mutex> lock(serverListLock_);
        try {
            replicationServers_.SetPathAndLoad(configuration_.GetReplicationServerListPath());
        } catch (...) {
            LogIgnoredFailure("Could not load the replication server list " +
                              configuration_.GetReplicationServerListPath());
            replicationServers_ = ReplicationServerList();
        }
    }
    std::lock_guard<std::mutex> lock(fileLock_);
    Load();
}

ClientRegistrationList::~ClientRegistrationList() {
    try {
        WriteIfLoaded();
    } catch (...) {
        // At the end of the process nobody is left to tell.
    }
}

ClientRegistrationList& ClientRegistrationList::The() {
    std::lock_guard<std::mutex> lock(ProcessListMutex());
    std::unique_ptr<ClientRegistrationList>& list = ProcessList();
    if (!list) list = std::make_unique<ClientRegistrationList>(ClientRegisterConfiguration());
    return *list;
}

void ClientRegistrationList::ReleaseProcessList() {
    std::unique_ptr<ClientRegistrationList> list;
    {
        std::lock_guard<std::mutex> lock(ProcessListMutex());
        list = std::move(ProcessList());
    }
}

std::string ClientRegistrationList::GetInvalidListPath() const {
    return FileLocation::FileLocationJoin(FileLocation(path_).GetDirectory(), "InvalidRegistrationList.txt").str();
}

std::uint32_t ClientRegistrationList::GetThisServerID() { return ReadThisServerID(); }

// ---- The file ----

void ClientRegistrationList::SetAside() {
    try {
        MoveFileReplacing(FileLocation(path_), FileLocation(GetInvalidListPath()));
    } catch (const FileIOError&) {
        // The bad file stays where it is; the next write replaces it.
        LogIgnoredFailure("Could not set the unreadable registration list " + path_ + " aside as " +
                          GetInvalidListPath());
    }
}

void ClientRegistrationList::LoadRecords(std::uint64_t& corruptLines) {
    std::lock_guard<std::mutex> lock(recordLock_);
    records_.clear();
    activity_.Clear();
    relayTree_.Clear();

    if (!PathExists(path_) && PathExists(temporaryPath_)) {
        // A write was cut short after the old list was gone: the temporary
        // file is the newest complete list.
        try {
            MoveFileReplacing(FileLocation(temporaryPath_), FileLocation(path_));
        } catch (const FileIOError&) {
            LogIgnoredFailure("Could not restore the registration list " + path_ + " from " + temporaryPath_);
        }
        if (!PathExists(path_)) throw ClientRegistrationListNotAvailable();
    }
    if (!PathExists(path_)) return;

    std::vector<ClientRegistrationListItem> items;
    RegistrationLineReceiver receiver(items, corruptLines);
    ReadFileLines(FileLocation(path_), receiver);

    const std::uint32_t thisServerID = GetThisServerID();
    std::uint64_t largestOwnSequence = 0;
    for (const ClientRegistrationListItem& item : items) {
        if (item.originServer == thisServerID && item.originSequence > largestOwnSequence)
            largestOwnSequence = item.originSequence;
        std::uint64_t& known = serverSequences_[item.originServer];
        if (item.originSequence > known) known = item.originSequence;
        records_[item.computerID] = item;
        activity_.Insert(item.registrationTime, item.computerID);
        if (item.parentID != 0) relayTree_.SetParent(item.computerID, item.parentID, item.isRelay);
    }
    if (largestOwnSequence > changeCounter_) changeCounter_ = largestOwnSequence;
    ExpireInactive(NowSeconds());
}

void ClientRegistrationList::Load() {
    std::uint64_t corruptLines = 0;
    try {
        LoadRecords(corruptLines);
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(recordLock_);
            records_.clear();
            activity_.Clear();
            relayTree_.Clear();
        }
        SetAside();
        throw;
    }
    if (corruptLines != 0) {
        SetAside();
        Write();
        throw ExceptionPL("Client registration list had " + std::to_string(corruptLines) + " corrupt lines.");
    }
}

void ClientRegistrationList::Write() {
    try {
        std::vector<ClientRegistrationListItem> items;
        {
            std::lock_guard<std::mutex> lock(recordLock_);
            WriteThisServerSequence(changeCounter_);
            items.reserve(records_.size());
            for (const auto& [id, item] : records_) items.push_back(item);
        }
        std::uint64_t expiry =
            static_cast<std::uint64_t>(configuration_.PermanentExpirationPeriodDays) * kMicrosecondsPerDay;
        if (expiry != 0 && expiry < kShortestPermanentExpiry) expiry = kShortestPermanentExpiry;

        const std::uint32_t now = NowSeconds();
        std::string text;
        text.reserve(items.size() * 64);
        for (const ClientRegistrationListItem& item : items) {
            const std::uint32_t age = now - item.registrationTime;
            if (expiry != 0 && age != 0 && static_cast<std::uint64_t>(age) * 1000000u > expiry) continue;
            AppendRegistrationLine(text, item);
        }
        const std::filesystem::path directory = FileLocation(FileLocation(path_).GetDirectory()).GetSystemPath();
        if (!directory.empty()) {
            std::error_code ignored;
            std::filesystem::create_directories(directory, ignored);
        }
        // The list names every computer with its address: readable by the
        // server's own user only (a temporary file left by an older run is
        // made so too).
        ReplaceFileContents(
            FileLocation(path_), ConstData(text),
            ReplacementFile::Options{.mode = 0600, .flushFolder = true, .temporary = FileLocation(temporaryPath_)});
    } catch (const ClientRegistrationListNotAvailable&) {
        throw;
    } catch (...) {
        LogStream("critical") << "Writing the registration list " << path_ << " failed: " << DescribeCurrentException();
        throw ClientRegistrationListNotAvailable();
    }
}

void ClientRegistrationList::WriteIfLoaded() {
    std::lock_guard<std::mutex> lock(fileLock_);
    Write();
}

// ---- Registrations ----

void ClientRegistrationList::ExpireInactive(std::uint32_t now) {
    while (!activity_.Empty()) {
        const auto [time, computer] = activity_.Oldest();
        if (static_cast<std::int32_t>(now - time) < static_cast<std::int32_t>(activityPeriod_)) break;
        activity_.Remove(computer);
        relayTree_.Remove(computer);
    }
}

std::uint64_t ClientRegistrationList::MakeNewComputerID(std::uint32_t thisServerID) {
    std::uniform_int_distribution<std::uint32_t> fifteenBits(0, 0x7FFF);
    while (true) {
        const std::uint32_t r1 = fifteenBits(idGenerator_);
        const std::uint32_t r2 = fifteenBits(idGenerator_);
        const std::uint32_t id = (((r1 << 15) | r2) & 0xFFFFFFu) | (thisServerID << 24);
        if (id != 0 && records_.count(id) == 0) return id;
    }
}

void ClientRegistrationList::TakeReportCommand(ClientRegistrationListItem& existing, RegistrationOutcome& outcome) {
    outcome.resendPending = existing.resendPending;
    outcome.reportSequence = existing.reportSequence;
    outcome.resendArgument2 = existing.resendArgument2;
    existing.resendPending = false;
    existing.reportSequence = 0;
    existing.resendArgument2 = 0;
}

void ClientRegistrationList::StoreRecord(const ClientRegistrationListItem& record, std::uint32_t thisServerID) {
    records_[record.computerID] = record;
    serverSequences_[thisServerID] = changeCounter_;
    activity_.Remove(record.computerID);
    activity_.Insert(record.registrationTime, record.computerID);
    relayTree_.SetParent(record.computerID, record.parentID, record.isRelay);
}

bool ClientRegistrationList::IsRelayListedAt(std::uint64_t computerID, std::uint32_t address) const {
    const auto found = records_.find(computerID);
    return found != records_.end() && found->second.isRelay && found->second.address == address &&
           found->second.registrationSequence != kInvalidatedSequenceNumber;
}

RegistrationOutcome ClientRegistrationList::Register(std::uint64_t& computerID, std::uint64_t parentID, bool isRelay,
                                                     bool throughRelay, std::uint32_t address, std::uint32_t sequence,
                                                     bool canHandleMVPings, const NewRegistrationBound& bound,
                                                     std::uint32_t namedAgent) {
    const std::uint32_t thisServerID = GetThisServerID();
    std::lock_guard<std::mutex> lock(recordLock_);
    const std::uint32_t now = NowSeconds();
    RegistrationOutcome outcome;

    std::uint32_t storedSequence = sequence;
    const auto found = records_.find(computerID);
    // The same machine again, as far as the protocol can tell.
    const bool sameMachine = found != records_.end() && (disableCollisionDetection_ || sequence == 0 ||
                                                         found->second.registrationSequence < sequence);
    // A registration that makes a record is bounded per address, before
    // anything changes; one a listed relay passed on, per agent it named.
    if (found == records_.end() || (!sameMachine && found->second.registrationSequence == kInvalidatedSequenceNumber)) {
        const bool byAgent = namedAgent != 0 && throughRelay && IsRelayListedAt(parentID, address);
        newRegistrations_.Admit(byAgent ? RegistrationSource{namedAgent, address} : RegistrationSource{address, 0}, now,
                                bound, isRelay);
    }
    if (found != records_.end()) {
        ClientRegistrationListItem& existing = found->second;
        TakeReportCommand(existing, outcome);

        if (computerID == 0) throw ExceptionPL("The registration list contains a computer ID 0.");
        if (sameMachine) {
            // From another address, a take-over the caller tells of.
            if (existing.registrationSequence != kInvalidatedSequenceNumber && existing.address != address) {
                outcome.tookOver = true;
                outcome.previousAddress = existing.address;
            }
            ExpireInactive(now);
            activity_.Remove(computerID);
            ++changeCounter_;
        } else if (existing.registrationSequence == kInvalidatedSequenceNumber) {
            // The record was invalidated: the machine gets a new id; the old
            // record stays as it is.
            ExpireInactive(now);
            computerID = MakeNewComputerID(thisServerID);
            ++changeCounter_;
            storedSequence = 0;
        } else {
            throw InvalidRegistrationSequenceNumber();
        }
    } else {
        if (computerID == 0) computerID = MakeNewComputerID(thisServerID);
        ExpireInactive(now);
        ++changeCounter_;
    }

    ClientRegistrationListItem stored;
    stored.computerID = computerID;
    stored.parentID = parentID;
    stored.isRelay = isRelay;
    stored.throughRelay = throughRelay;
    stored.address = address;
    stored.registrationTime = now;
    stored.registrationSequence = storedSequence;
    stored.resendPending = false;
    stored.reportSequence = outcome.reportSequence;
    stored.resendArgument2 = outcome.resendArgument2;
    stored.originServer = thisServerID;
    stored.originSequence = changeCounter_;
    stored.canHandleMVPings = canHandleMVPings;
    StoreRecord(stored, thisServerID);
    return outcome;
}

RegistrationOutcome ClientRegistrationList::StoreParentRegistration(std::uint64_t computerID, std::uint64_t parentID,
                                                                    bool isRelay, bool throughRelay,
                                                                    std::uint32_t address, std::uint32_t sequence,
                                                                    bool canHandleMVPings) {
    if (computerID == 0) throw ExceptionPL("The parent relay gave the computer ID 0.");
    const std::uint32_t thisServerID = GetThisServerID();
    std::lock_guard<std::mutex> lock(recordLock_);
    const std::uint32_t now = NowSeconds();
    RegistrationOutcome outcome;
    const auto found = records_.find(computerID);
    if (found != records_.end()) {
        ClientRegistrationListItem& existing = found->second;
        TakeReportCommand(existing, outcome);
        if (existing.registrationSequence != kInvalidatedSequenceNumber && existing.address != address) {
            outcome.tookOver = true;
            outcome.previousAddress = existing.address;
        }
    }
    ExpireInactive(now);
    ++changeCounter_;

    ClientRegistrationListItem stored;
    stored.computerID = computerID;
    stored.parentID = parentID;
    stored.isRelay = isRelay;
    stored.throughRelay = throughRelay;
    stored.address = address;
    stored.registrationTime = now;
    stored.registrationSequence = sequence;
    stored.reportSequence = outcome.reportSequence;
    stored.resendArgument2 = outcome.resendArgument2;
    stored.originServer = thisServerID;
    stored.originSequence = changeCounter_;
    stored.canHandleMVPings = canHandleMVPings;
    StoreRecord(stored, thisServerID);
    return outcome;
}

std::uint32_t ClientRegistrationList::Invalidate(std::uint64_t computerID) {
    const std::uint32_t thisServerID = GetThisServerID();
    std::lock_guard<std::mutex> lock(recordLock_);
    const auto found = records_.find(computerID);
    if (found == records_.end()) return 0;
    const std::uint32_t previousAddress =
        found->second.registrationSequence == kInvalidatedSequenceNumber ? 0 : found->second.address;
    ++changeCounter_;
    found->second.registrationSequence = kInvalidatedSequenceNumber;
    found->second.originServer = thisServerID;
    found->second.originSequence = changeCounter_;
    serverSequences_[thisServerID] = changeCounter_;
    relayTree_.Remove(computerID);
    return previousAddress;
}

void ClientRegistrationList::SetResendReport(std::uint64_t computerID, std::uint32_t argument,
                                             std::uint32_t argument2) {
    std::lock_guard<std::mutex> lock(recordLock_);
    const auto found = records_.find(computerID);
    if (found == records_.end()) return;
    found->second.resendPending = true;
    found->second.reportSequence = argument;
    if (argument2 > found->second.resendArgument2) found->second.resendArgument2 = argument2;
}

void ClientRegistrationList::SetSequenceNumber(std::uint64_t computerID, std::uint32_t sequence) {
    std::lock_guard<std::mutex> lock(recordLock_);
    const auto found = records_.find(computerID);
    if (found != records_.end()) found->second.reportSequence = sequence;
}

bool ClientRegistrationList::GetItem(std::uint64_t computerID, ClientRegistrationListItem& item) {
    std::lock_guard<std::mutex> lock(recordLock_);
    const auto found = records_.find(computerID);
    if (found == records_.end()) return false;
    item = found->second;
    return true;
}

std::vector<ClientRegistrationListItem> ClientRegistrationList::CopyAllItems() {
    std::lock_guard<std::mutex> lock(recordLock_);
    std::vector<ClientRegistrationListItem> items;
    items.reserve(records_.size());
    for (const auto& [id, item] : records_) items.push_back(item);
    return items;
}

std::size_t ClientRegistrationList::Size() {
    std::lock_guard<std::mutex> lock(recordLock_);
    return records_.size();
}

std::uint32_t ClientRegistrationList::GetChildCount(std::uint64_t parent) {
    std::lock_guard<std::mutex> lock(recordLock_);
    return relayTree_.GetChildCount(parent);
}

std::uint32_t ClientRegistrationList::GetChildRelayCount(std::uint64_t parent) {
    std::lock_guard<std::mutex> lock(recordLock_);
    return relayTree_.GetChildRelayCount(parent);
}

std::uint32_t ClientRegistrationList::GetPingAddress(std::uint64_t computerID) {
    return GetPingAddress(computerID, configuration_.UseRelayTreeForPings != 0 ? ReadOwnComputerID() : 0);
}

std::uint32_t ClientRegistrationList::GetPingAddress(std::uint64_t computerID, std::uint64_t own) {
    if (configuration_.UseRelayTreeForPings != 0) {
        std::uint64_t route = 0;
        bool routed = false;
        {
            std::lock_guard<std::mutex> lock(recordLock_);
            routed = relayTree_.TryFindRoute(computerID, own, route);
        }
        ClientRegistrationListItem relay;
        if (routed && GetItem(route, relay)) return relay.address;
    }
    ClientRegistrationListItem item;
    if (!GetItem(computerID, item)) throw ExceptionPL("Unknown client id");
    return item.address;
}

std::uint64_t ClientRegistrationList::GetChangeCounter() {
    std::lock_guard<std::mutex> lock(recordLock_);
    return changeCounter_;
}

ServerSequenceMap ClientRegistrationList::CopyServerSequenceMap() {
    std::lock_guard<std::mutex> lock(recordLock_);
    return serverSequences_;
}

std::size_t ClientRegistrationList::GetActivityIndexSize() {
    std::lock_guard<std::mutex> lock(recordLock_);
    return activity_.Size();
}

std::size_t ClientRegistrationList::GetRelayTreeSize() {
    std::lock_guard<std::mutex> lock(recordLock_);
    return relayTree_.Size();
}

// ---- Replication ----

std::vector<ReplicationRecord> ClientRegistrationList::GetRecordsNewerThan(const ServerSequenceMap& map) {
    std::vector<ReplicationRecord> records;
    for (const ClientRegistrationListItem& item : CopyAllItems()) {
        const auto known = map.find(item.originServer);
        if (known != map.end() && item.originSequence > known->second) records.push_back(MakeReplicationRecord(item));
    }
    return records;
}

void ClientRegistrationList::ApplyReplicatedRecord(const ReplicationRecord& record) {
    std::lock_guard<std::mutex> lock(recordLock_);
    std::uint64_t& known = serverSequences_[record.originServer];
    if (record.originSequence > known) known = record.originSequence;

    const std::uint32_t time = static_cast<std::uint32_t>(record.registrationTime.GetMicroseconds() / 1000000);
    ClientRegistrationListItem item;
    item.computerID = record.computerID;
    item.parentID = record.parentID;
    item.isRelay = record.isRelay;
    item.throughRelay = record.throughRelay;
    item.address = record.address;
    item.registrationTime = time;
    item.registrationSequence = record.registrationSequence;
    item.originServer = record.originServer;
    item.originSequence = record.originSequence;
    item.canHandleMVPings = record.canHandleMVPings;

    const auto found = records_.find(record.computerID);
    if (found == records_.end()) {
        ExpireInactive(NowSeconds());
        records_[record.computerID] = item;
        activity_.Insert(time, record.computerID);
    } else {
        if (record.registrationSequence <= found->second.registrationSequence) return;
        ExpireInactive(NowSeconds());
        activity_.Remove(record.computerID);
        item.resendPending = found->second.resendPending;
        item.reportSequence = found->second.reportSequence;
        item.resendArgument2 = found->second.resendArgument2;
        found->second = item;
        activity_.Insert(time, record.computerID);
    }
    relayTree_.SetParent(record.computerID, record.parentID, record.isRelay);
}

void ClientRegistrationList::ApplyReplicatedRecords(const std::vector<ReplicationRecord>& records) {
    for (const ReplicationRecord& record : records) ApplyReplicatedRecord(record);
}

void ClientRegistrationList::ReplicateFromServers(GetStopFunctor& stop, const ReplicationServerList& servers) {
    {
        std::lock_guard<std::mutex> lock(recordLock_);
        if (replicationBusy_) return;
        replicationBusy_ = true;
    }
    struct ClearBusy {
        ClientRegistrationList& list;
        ~ClearBusy() {
            std::lock_guard<std::mutex> lock(list.recordLock_);
            list.replicationBusy_ = false;
        }
    } clearBusy{*this};

    const std::uint32_t thisServerID = GetThisServerID();
    for (const auto& [id, server] : servers.GetEntries()) {
        if (!server.connected || id == thisServerID || server.lastUpdateServerID != id) continue;
        try {
            std::vector<ReplicationRecord> records;
            ReplicationRequest(stop, server.serverName, server.serverPort, CopyServerSequenceMap(), records);
            ApplyReplicatedRecords(records);
        } catch (...) {
            // An unreachable server is tried again with the next pull.
            static LogRateLimit limit;
            LogIgnoredFailure(limit, "Could not pull registrations from the server " + server.serverName + ":" +
                                         std::to_string(server.serverPort));
        }
    }
}

void ClientRegistrationList::ReplaceReplicationServerList(const std::string& postedFile) {
    std::vector<std::uint32_t> ids;
    {
        std::lock_guard<std::mutex> lock(serverListLock_);
        const std::string path = configuration_.GetReplicationServerListPath();
        // The first list may arrive before anything else created the data folder.
        std::error_code ignored;
        std::filesystem::create_directories(FileLocation(path).GetDirectory().GetSystemPath(), ignored);
        CopyFileReplacing(FileLocation(postedFile), FileLocation(path));
        replicationServers_.SetPathAndLoad(path);
        for (const auto& [id, entry] : replicationServers_.GetEntries()) ids.push_back(id);
    }
    std::lock_guard<std::mutex> lock(recordLock_);
    for (std::uint32_t id : ids) serverSequences_.emplace(id, 0);
}

ReplicationServerList ClientRegistrationList::CopyReplicationServerList() {
    std::lock_guard<std::mutex> lock(serverListLock_);
    return replicationServers_;
}
