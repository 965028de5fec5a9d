#pragma once
// The parts of ClientNotifications that only its own file and its tests use; not for
// other production code.

#include "RootServer/ClientRegister/ClientNotifications.h"

void QueueClientPings(std::uint32_t type, std::uint32_t argument, std::uint32_t argument2,
                      const std::vector<std::uint64_t>& computers, std::uint32_t sequence);
