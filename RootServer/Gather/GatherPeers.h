#pragma once
// What site gathering reads of the client register: this server's id and the
// root servers of the replication server list.

#include <cstdint>

#include "RootServer/ClientRegister/ReplicationServerList.h"

// The ClientRegister setting ThisServerID as the registry holds it now.
std::uint32_t GetThisServerID();
// A fresh copy of the replication server list's entries.
ReplicationServerList::Entries CopyReplicationServers();
