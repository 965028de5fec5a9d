#pragma once
// Take-overs of computer ids: a registration from one address that replaces
// or invalidates the record another address registered. The protocol lets
// any host do so (a machine whose address changed does it too), so they are
// not refused; each is counted here, and the count is shown in the Gather
// Status Report for an administrator to see. They are logged with both
// addresses as the refused requests are, bounded: one line per kind (taken
// over, invalidated) and HTTPServer_RefusalLogInterval, the next line of
// the kind counting those left out since (the plug-ins' table of rate
// limits by reason, PlugInRefusalLog.h), so that a flood of take-overs costs
// a line a minute.

#include <cstdint>
#include <optional>
#include <string>

// Counts one take-over and returns the log line that tells of it (the
// computer id, how it was taken, the address of the record before and the
// address of the request, and the count of those left out since the last
// line of its kind), or nothing when its line is left out.
std::optional<std::string> RecordRegistrationTakeover(std::uint64_t computerID, bool invalidated,
                                                      std::uint32_t previousAddress, std::uint32_t newAddress);

// The take-overs since the process started.
std::uint64_t GetRegistrationTakeoverCount();
