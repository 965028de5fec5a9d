#pragma once
// The parts of NotificationPacket that only its own file and its tests use; not for
// other production code.

#include "RootServer/ClientRegister/NotificationPacket.h"

// The packet's bytes.
std::string BuildPingPacket(std::uint32_t type, std::uint32_t argument, std::uint32_t argument2,
                            std::uint32_t sequence);
