/*
 * Each call reads the register afresh, so a changed id or server list shows at the next call.
 */
#include "RootServer/Gather/GatherPeers.h"

#include "RootServer/ClientRegister/ClientRegisterConfiguration.h"
#include "RootServer/ClientRegister/ClientRegistrationList.h"

std::uint32_t GetThisServerID() { return ReadThisServerID(); }

ReplicationServerList::Entries CopyReplicationServers() {
    return ClientRegistrationList::The().CopyReplicationServerList().CopyEntries();
}
