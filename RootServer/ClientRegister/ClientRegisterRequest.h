#pragma once
// A client-register request as its query gives it. Keys are matched without
// regard to letter case, unknown keys are ignored and a later occurrence
// overwrites an earlier one. Number fields take decimal digits only and are 0
// when the text is empty, holds anything else or does not fit; flags are
// numbers read as true when not 0.

#include <cstdint>
#include <string>

#include "Sharewell/Base/ConstData.h"

struct ClientRegisterRequest {
    std::string requestType;
    std::string body;
    std::uint32_t argument = 0;
    bool hasArgument1MV = false;
    std::uint32_t argument1MV = 0;
    std::uint32_t argument2 = 0;
    std::uint64_t computerID = 0;
    std::uint64_t parentID = 0;
    std::uint32_t sequenceNumber = 0;
    std::uint32_t pingSequenceNumber = 0;
    std::string relayPath;
    std::string clientVersion;
    std::uint32_t maxChildren = 0;
    std::uint32_t maxRelayChildren = 0;
    bool isRelay = false;
    bool forwardToServers = true;
    std::uint32_t maxHops = 0;
    std::uint32_t minHops = 0;
    std::string minRelayVersion;  // accepted, not used
    bool canHandleMVPings = false;
    std::uint32_t destinationServer = 0;
    std::string root;
};

// Parses the query text (after "?"); destinationServer starts as this
// server's id.
ClientRegisterRequest ParseClientRegisterRequest(ConstData query, std::uint32_t thisServerID);
