#pragma once
// Take-overs of computer ids: a registration from one address that replaces
// or invalidates the record another address registered. The protocol lets
// any host do so (a machine whose address changed does it too), so they are
// not refused; each is logged with both addresses and counted here, and the
// count is shown in the Gather Status Report for an administrator to see.

#include <cstdint>
#include <string>

// Counts one take-over and returns the log line that tells of it: the
// computer id, how it was taken (replaced or invalidated), the address of
// the record before and the address of the request.
std::string RecordRegistrationTakeover(std::uint64_t computerID, bool invalidated, std::uint32_t previousAddress,
                                       std::uint32_t newAddress);

// The take-overs since the process started.
std::uint64_t GetRegistrationTakeoverCount();
