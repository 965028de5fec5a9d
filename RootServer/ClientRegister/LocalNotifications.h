#pragma once
// Notifications this server sends of its own accord: a new site version
// (GatherHash, GatherAction, GatherHASite), a finished download
// (DownloadAvailable). They take the same road as a NotifyAllClients or
// NotifyClient request from this machine: other root servers, child relays
// by HTTP, agents registered here through the UDP queue.
//
//   LocalClientNotification n;
//   n.command = "GatherHash";
//   n.argument = committedVersion;
//   n.argument2 = urlChecksum;
//   SendLocalClientNotification(n);   // on the caller's thread
//
// The caller runs it on a thread of its own when it must not wait (the
// forwards to relays and servers start threads of their own anyway).

#include <cstdint>
#include <optional>
#include <string>

struct LocalClientNotification {
    std::string command;                       // the ping type's name
    std::optional<std::uint32_t> argument;     // Argument (0 when absent)
    std::optional<std::uint32_t> argument1MV;  // the many-version argument of GatherAction and GatherHash
    std::optional<std::uint32_t> argument2;    // Argument2 (0 when absent)
    std::uint64_t computerID = 0;              // 0: every registered computer
};

// Reads the ClientRegister settings and notifies every computer
// (computerID 0: NotifyAllClients, forwarded to the other root servers) or
// one computer, as from 127.0.0.1 with an empty relay path. Returns the
// number of notifications sent on (1 for one computer). Failures pass on:
// an unknown command ("Ping type unknown."), a registration list that
// cannot be read.
std::uint32_t SendLocalClientNotification(const LocalClientNotification& notification);
