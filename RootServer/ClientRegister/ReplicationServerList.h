#pragma once
// The replication server list: the root servers of the deployment with their
// addresses and links, read from "ReplicationServerList.xml". The file is
// written by the filling service's replication code or copied in by a
// TriggerReplicate request; the reader ignores element names:
//
//   <ReplicationServerList>
//     <ReplicationServer ServerID="1" ServerURL="http://host:52311/"
//        RefreshInterval="..." LastUpdateTime="..." LastUpdateServerID="1"
//        Connected="Yes"/>
//   </ReplicationServerList>
//
// A server element may give ServerName and ServerPort instead of ServerURL.
// A missing list file is restored from "ReplicationServerList.bak" beside it
// when that exists; otherwise the list is empty.

#include <cstdint>
#include <map>
#include <string>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Instant.h"

class XMLNode;

struct ReplicationServerEntry {
    std::uint32_t serverID = 0;
    std::string serverURL;  // always ends with "/"
    std::string serverName;
    std::uint32_t serverPort = 0;
    TimeInterval refreshInterval;
    Instant lastUpdateTime;
    std::uint32_t lastUpdateServerID = 0;
    bool connected = false;
};

// Reads one server element. ExceptionPL "No serverURL, nor ServerName,
// specified in ReplicationServerList XML"; the number and time parsers'
// exceptions for malformed values.
ReplicationServerEntry ReadReplicationServerEntry(const XMLNode& element);

class ReplicationServerList {
public:
    using Entries = std::map<std::uint32_t, ReplicationServerEntry>;

    // Empties the list, takes the path and loads it.
    void SetPathAndLoad(const std::string& path);
    // Reads the file again. "Invalid ReplicationServerList File: parsing
    // error\n" or "... duplicate server id\n" empty the list; a failing entry
    // fails with its own exception and keeps the entries read before it.
    void Load();

    bool Contains(std::uint32_t serverID) const { return entries_.count(serverID) != 0; }
    // ExceptionPL "ReplicationServerList Error: ID Not Found" when absent.
    const ReplicationServerEntry& Get(std::uint32_t serverID) const;
    const Entries& GetEntries() const { return entries_; }
    Entries CopyEntries() const { return entries_; }
    const std::string& GetPath() const { return path_; }
    // "ReplicationServerList.bak" in the list file's directory.
    std::string GetBackupPath() const;

private:
    std::string path_;
    Entries entries_;
};
