#pragma once
// The replication server list the filling service sends to its own root
// server after a replication cycle: one entry per server of the graph with its
// URL, the interval at which this server refreshes, when the entry was made,
// the neighbour through which that server's rows reach this one and whether
// it answered when it is a direct source. The root server's client register
// keeps it as ReplicationServerList.xml and reads it with its own reader.

#include <cstdint>
#include <map>
#include <string>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Time/Instant.h"

namespace Replication {

struct ReplicationServerListEntry {
    std::int32_t ServerID = 0;
    std::string ServerURL;
    std::string host;
    std::int32_t port = 80;
    TimeInterval RefreshInterval;
    Instant LastUpdateTime;
    std::int32_t LastUpdateServerID = 0;
    bool Connected = true;
};

class ReplicationServerList {
public:
    // Adds an entry (time now, connected) unless the ID has one; the URL's
    // host and port are read (80 without a port). The URL errors pass on and
    // nothing is added.
    void AddServer(std::int32_t serverID, const std::string& serverURL, TimeInterval refreshInterval,
                   std::int32_t lastUpdateServerID);
    // Nothing for an ID without an entry.
    void SetConnected(std::int32_t serverID, bool connected);

    // Writes the list as XML, replacing the file: a declaration, the root
    // "ReplicationServerList" and one "ReplicationServer" element per entry in
    // ID order, lines ended by CR LF.
    void WriteXML(const FileLocation& location) const;

    const std::map<std::uint32_t, ReplicationServerListEntry>& GetEntries() const { return entries_; }

private:
    // Ordered by ID as unsigned numbers.
    std::map<std::uint32_t, ReplicationServerListEntry> entries_;
};

}  // namespace Replication
