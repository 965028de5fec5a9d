#pragma once
// The parts of PingForwarding that only its own file and its tests use; not for
// other production code.

#include "RootServer/ClientRegister/PingForwarding.h"

// "http://host:port/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=..&
// Body=..&Argument=..[&Argument1MV=..]&Argument2=..&ComputerID=..&
// RelayPath=..&PingSequenceNumber=..[&DestinationServer=..]". Texts are
// percent-escaped outside the unreserved characters, so a value cannot add
// parameters of its own.
std::string BuildForwardPingURL(const std::string& host, std::uint32_t port, const ForwardedPing& ping);
