#include "RootServer/ClientRegister/ClientRegisterRequest.h"

#include "RootServer/CGI/CGIQuery.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"

namespace {

std::uint32_t Number32(const std::string& text) { return ParseUInt32NumeralWithDefault(ConstData(text), 0); }
std::uint64_t Number64(const std::string& text) { return ParseUInt64NumeralWithDefault(ConstData(text), 0); }
bool Flag(const std::string& text) { return Number32(text) != 0; }

}  // namespace

ClientRegisterRequest ParseClientRegisterRequest(ConstData query, std::uint32_t thisServerID) {
    ClientRegisterRequest request;
    request.destinationServer = thisServerID;
    CGIParameterList parameters = ParseQueryParameters(query);
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        const ConstData name = it->first.GetData();
        const std::string value = it->second.GetData().ToString();
        const auto is = [&name](const char* key) { return EqualsIgnoringCase(name, ConstData(key)); };
        if (is("RequestType"))
            request.requestType = value;
        else if (is("Body"))
            request.body = value;
        else if (is("Argument"))
            request.argument = Number32(value);
        else if (is("Argument1MV")) {
            request.argument1MV = Number32(value);
            request.hasArgument1MV = true;
        } else if (is("Argument2"))
            request.argument2 = Number32(value);
        else if (is("ComputerID"))
            request.computerID = Number64(value);
        else if (is("ParentID"))
            request.parentID = Number64(value);
        else if (is("SequenceNumber"))
            request.sequenceNumber = Number32(value);
        else if (is("PingSequenceNumber"))
            request.pingSequenceNumber = Number32(value);
        else if (is("RelayPath"))
            request.relayPath = value;
        else if (is("ClientVersion"))
            request.clientVersion = value;
        else if (is("MaxChildren"))
            request.maxChildren = Number32(value);
        else if (is("MaxRelayChildren"))
            request.maxRelayChildren = Number32(value);
        else if (is("IsRelay"))
            request.isRelay = Flag(value);
        else if (is("ForwardToServers"))
            request.forwardToServers = Flag(value);
        else if (is("MaxHops"))
            request.maxHops = Number32(value);
        else if (is("MinHops"))
            request.minHops = Number32(value);
        else if (is("MinRelayVersion"))
            request.minRelayVersion = value;
        else if (is("CanHandleMVPings"))
            request.canHandleMVPings = Flag(value);
        else if (is("DestinationServer"))
            request.destinationServer = Number32(value);
        else if (is("Root"))
            request.root = value;
    }
    return request;
}
