#pragma once
// The parts of ReplicationFormats that only its own file and its tests use; not for
// other production code.

#include "RootServer/ClientRegister/ReplicationFormats.h"

// The server-sequence list document of a map, in ascending server id.
std::string WriteServerSequenceList(const ServerSequenceMap& map);
