#pragma once
// Ports for servers that must be told their port before they start (a
// server that binds port 0 and says which it got needs none), under the
// same rule as the Python tests' helper (Shared/TestSupport/python/vnttest/
// ports.py), so that test processes of both kinds running side by side
// never draw the same port.

#include <cstdint>
#include <string>

namespace test_support {

// A port outside the kernel's range for outgoing connections
// (/proc/sys/net/ipv4/ip_local_port_range), where no connection of another
// process can take it between the draw and the server's bind; nothing binds
// it for TCP or UDP on any address; and it is held, until this process
// ends, by a lock (flock) on PortLockPath(port), so that no other test
// process draws it meanwhile and this process never draws it twice. A
// server started in a child process keeps its port locked while the test
// runs it. Throws when no port outside the kernel's range is free.
std::uint16_t UnusedPort();

// The lock file of a port: $TMPDIR/vnt-test-ports/PORT.lock ($TEMP, $TMP or
// /tmp where TMPDIR names no folder), the folder taken once per process.
std::string PortLockPath(std::uint16_t port);

}  // namespace test_support
