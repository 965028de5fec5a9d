#pragma once
// Status reports to the daemon manager: one datagram of "NAME=value" lines
// sent to the AF_UNIX socket named by NOTIFY_SOCKET (a path, or "@name" for
// the abstract namespace). Without NOTIFY_SOCKET nothing is sent.

#include <cstdint>
#include <string>

// Sends the lines; true when the datagram was sent. Never throws.
bool NotifyServiceManager(const std::string& state) noexcept;
