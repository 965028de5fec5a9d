#pragma once
// Where a library transfer may follow a redirect. A download host, or anyone
// on its plain-HTTP path, must not turn the server's fetch into a request to
// the server itself or to another service of the machine or of its private
// network (the root server's loopback-only commands answer any request from
// this machine). So a redirect stays on the original URL's scheme and goes
// either to the original's own host and port, or to a host whose addresses
// are all public: not loopback, link-local, private, shared, unspecified,
// multicast or reserved, and none of the machine's own.
//
// The address is checked twice: the redirect's host as the transfer is told
// of it (names resolved here), and the peer of every connection the transfer
// then opens or reuses, so that a name that resolves differently the second
// time (or a proxy's view) gains nothing.

#include <sys/socket.h>

#include <cstdint>
#include <string>

// The reason a redirect from the original URL to the target (absolute) is
// not followed; empty when it may be.
std::string RefuseRedirect(const std::string& original, const std::string& target);

// True for an address of the public internet that is not one of the
// machine's own.
bool IsPublicAddress(const sockaddr* address);
// The address as text ("127.0.0.1", "::1").
std::string AddressText(const sockaddr* address);
