#pragma once
// The root server's record of every computer that registered with it or
// reached it by replication from another root server, kept in a text file
// (RegistrationRecord.h) and three in-memory indexes: the activity index
// (registrations of the last day, by time), the relay tree and the server
// sequence map (the newest change known from each root server).
//
// Locks: the record lock guards the records, the indexes and the change
// counter for one operation at a time; the file lock serialises loading and
// writing and is always taken before the record lock; the server-list lock
// guards the replication server list and is never held with the record lock.
// Writing copies the records under the record lock and writes the file
// without it, so registrations go on while the list is written.
//
// The file is written with ReplaceFileContents to "~" + its name in the same
// directory, flushed to the disk and renamed over the list, the directory
// flushed too, so a crash leaves either the old list or the new one, never
// half of one.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "RootServer/ClientRegister/ActivityIndex.h"
#include "RootServer/ClientRegister/ClientRegisterConfiguration.h"
#include "RootServer/ClientRegister/NewRegistrationLimit.h"
#include "RootServer/ClientRegister/RegistrationRecord.h"
#include "RootServer/ClientRegister/RelayTree.h"
#include "RootServer/ClientRegister/ReplicationFormats.h"
#include "RootServer/ClientRegister/ReplicationServerList.h"
#include "Sharewell/Base/Exceptions.h"

class GetStopFunctor;

// The list file could not be read or written where the settings put it.
class ClientRegistrationListNotAvailable : public ExceptionPL {
public:
    ClientRegistrationListNotAvailable()
        : ExceptionPL("Client Registration List not available at expected location.") {}
};

// Two machines present the same computer id.
class InvalidRegistrationSequenceNumber : public ExceptionPL {
public:
    InvalidRegistrationSequenceNumber() : ExceptionPL("Invalid Registration Sequence Number") {}
};

// What a registration hands back from the stored record: a ResendReport
// command waiting for the agent.
struct RegistrationOutcome {
    bool resendPending = false;
    std::uint32_t reportSequence = 0;
    std::uint32_t resendArgument2 = 0;
    // The registration replaced a record that another address registered:
    // that address.
    bool tookOver = false;
    std::uint32_t previousAddress = 0;
};

class ClientRegistrationList {
public:
    static constexpr std::uint32_t kActivityPeriodSeconds = 86400;

    // Creates the list from a settings copy: the change counter starts at
    // ThisServerSequence, the replication server list is loaded (failures
    // leave it empty), then the list file. A failed load passes its
    // exception on (the file has then been set aside or repaired).
    explicit ClientRegistrationList(const ClientRegisterConfiguration& configuration,
                                    std::uint32_t activityPeriod = kActivityPeriodSeconds);
    // Stores the change counter and writes the list; failures are ignored.
    ~ClientRegistrationList();
    ClientRegistrationList(const ClientRegistrationList&) = delete;
    ClientRegistrationList& operator=(const ClientRegistrationList&) = delete;

    // The process-wide list, created on first use from the registry. A
    // failed creation passes its exception on and is tried again next time.
    static ClientRegistrationList& The();
    // Writes and drops the process-wide list (at the end of the service).
    static void ReleaseProcessList();

    // ---- The file ----

    // Reads the file again (the server sequence map is kept).
    void Load();
    // Writes the list (see above); ClientRegistrationListNotAvailable on failure.
    void Write();
    // Write under the file lock.
    void WriteIfLoaded();

    const std::string& GetPath() const { return path_; }
    const std::string& GetTemporaryPath() const { return temporaryPath_; }
    std::string GetInvalidListPath() const;

    // ---- Registrations ----

    // Stores a registration (see the registration handling); the id is 0 for
    // a new computer and holds the stored id afterwards.
    // InvalidRegistrationSequenceNumber when another machine holds the id;
    // TooManyNewRegistrations when it would make a record past the bound of
    // its address (NewRegistrationLimit.h). Neither stores anything.
    // namedAgent: the agent a child relay named for a registration it passed
    // on (0: none); it is counted in that relay's name when the parent id is
    // a relay listed at the address the registration came from, else the
    // address is.
    RegistrationOutcome Register(std::uint64_t& computerID, std::uint64_t parentID, bool isRelay, bool throughRelay,
                                 std::uint32_t address, std::uint32_t sequence, bool canHandleMVPings,
                                 const NewRegistrationBound& bound = {}, std::uint32_t namedAgent = 0);
    // Stores a registration that this server's parent took, under the id the
    // parent gave it: a relay below a parent makes no ids of its own, and the
    // parent judged the id and the bounds. It hands back the report command
    // a listed record held, as Register does.
    RegistrationOutcome StoreParentRegistration(std::uint64_t computerID, std::uint64_t parentID, bool isRelay,
                                                bool throughRelay, std::uint32_t address, std::uint32_t sequence,
                                                bool canHandleMVPings);
    // Marks a listed computer's record invalidated; nothing for others. The
    // address the record was registered from; 0 when none was listed (or
    // it was invalidated already).
    std::uint32_t Invalidate(std::uint64_t computerID);
    // Marks a ResendReport for the next registration reply of a listed computer.
    void SetResendReport(std::uint64_t computerID, std::uint32_t argument, std::uint32_t argument2);
    // Sets a listed computer's report sequence number.
    void SetSequenceNumber(std::uint64_t computerID, std::uint32_t sequence);

    bool GetItem(std::uint64_t computerID, ClientRegistrationListItem& item);
    std::vector<ClientRegistrationListItem> CopyAllItems();
    std::size_t Size();
    std::uint32_t GetChildCount(std::uint64_t parent);
    std::uint32_t GetChildRelayCount(std::uint64_t parent);
    // The address notifications for the computer go to: the topmost relay
    // below this server on its path when the relay tree is used, else its
    // own. ExceptionPL "Unknown client id" for a computer not listed.
    std::uint32_t GetPingAddress(std::uint64_t computerID);
    // The same with the agent's computer id on this machine read by the
    // caller (once for a whole batch of lookups).
    std::uint32_t GetPingAddress(std::uint64_t computerID, std::uint64_t ownComputerID);
    std::uint64_t GetChangeCounter();
    ServerSequenceMap CopyServerSequenceMap();

    // ThisServerID as the registry holds it now.
    static std::uint32_t GetThisServerID();

    // ---- Replication ----

    // Every registration whose origin server is named in the map with an
    // older sequence, in computer-id order.
    std::vector<ReplicationRecord> GetRecordsNewerThan(const ServerSequenceMap& map);
    void ApplyReplicatedRecord(const ReplicationRecord& record);
    void ApplyReplicatedRecords(const std::vector<ReplicationRecord>& records);
    // Pulls from every connected server of the list that is its own last
    // updater and not this server; one pull at a time per list (a second
    // call returns at once). Failures with one server are swallowed.
    void ReplicateFromServers(GetStopFunctor& stop, const ReplicationServerList& servers);
    // Copies the posted file over the replication server list file, loads it
    // and gives each of its servers an entry in the server sequence map.
    void ReplaceReplicationServerList(const std::string& postedFile);
    ReplicationServerList CopyReplicationServerList();

    // ---- For tests ----
    std::size_t GetActivityIndexSize();
    std::size_t GetRelayTreeSize();

private:
    // Record lock held by the caller.
    void ExpireInactive(std::uint32_t now);
    std::uint64_t MakeNewComputerID(std::uint32_t thisServerID);
    // Takes the pending report command of a listed record into the outcome
    // and clears it there.
    static void TakeReportCommand(ClientRegistrationListItem& existing, RegistrationOutcome& outcome);
    // Stores the record of a registration and indexes it (the change counter
    // raised by the caller).
    void StoreRecord(const ClientRegistrationListItem& record, std::uint32_t thisServerID);
    // Whether the id is a relay's, registered from the address.
    bool IsRelayListedAt(std::uint64_t computerID, std::uint32_t address) const;
    void LoadRecords(std::uint64_t& corruptLines);
    void SetAside();

    ClientRegisterConfiguration configuration_;
    std::string path_;
    std::string temporaryPath_;
    bool disableCollisionDetection_;
    std::uint32_t activityPeriod_;

    std::mutex fileLock_;
    std::mutex recordLock_;
    std::mutex serverListLock_;

    std::map<std::uint64_t, ClientRegistrationListItem> records_;
    ActivityIndex activity_;
    RelayTree relayTree_;
    ServerSequenceMap serverSequences_;
    bool replicationBusy_ = false;
    std::uint64_t changeCounter_ = 0;
    std::mt19937 idGenerator_;               // new computer ids, under the record lock
    NewRegistrationLimit newRegistrations_;  // under the record lock
    ReplicationServerList replicationServers_;
};
