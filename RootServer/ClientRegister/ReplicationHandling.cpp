#include "RootServer/ClientRegister/ReplicationHandling.h"

#include <algorithm>
#include <set>

#include "RootServer/CGI/CGIRequestBody.h"
#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "RootServer/ClientRegister/GatherStateLink.h"
#include "RootServer/ClientRegister/ReplicationFormats.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/HTTP/Reply/ClientReply.h"
#include "Sharewell/XML/XMLTreeParser.h"

namespace {

constexpr std::size_t kPieceSize = 16384;

const std::string* NonEmptyAttribute(const XMLNode& element, const char* name) {
    const std::string* value = element.FindAttribute(name);
    return value && !value->empty() ? value : nullptr;
}

}  // namespace

void HandleReplicate(std::int64_t contentLength, ClientWriter& writer, ClientRegistrationList& list) {
    XMLTreeParserPL parser(ReplicationDocumentLimits());
    parser.Begin();
    std::int64_t remaining = contentLength < 0 ? 0 : contentLength;
    char piece[kPieceSize];
    while (remaining > 0) {
        std::size_t count = 0;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(remaining, kPieceSize));
        if (!writer.Read(piece, wanted, count)) throw ExceptionPL("Error reading posted replication request data.");
        if (count == 0) break;
        parser.Receive(ConstData(piece, count));
        remaining -= static_cast<std::int64_t>(count);
    }
    parser.End();
    if (parser.HasError() || parser.HasOpenElements() || !parser.GetRoot())
        throw ExceptionPL("Error parsing posted replication request data.");

    ServerSequenceMap map;
    for (const auto& child : parser.GetRoot()->GetChildren()) {
        const std::string* server = NonEmptyAttribute(*child, "ServerID");
        const std::string* sequence = NonEmptyAttribute(*child, "SequenceNumber");
        if (!server || !sequence)
            throw ExceptionPL("Invalid XML (missing ServerID or SequenceNumber) in posted replication request data.");
        const std::uint32_t serverID = ParseUInt32Numeral(ConstData(*server));
        const std::uint64_t sequenceNumber = ParseUInt64Numeral(ConstData(*sequence));
        if (!map.emplace(serverID, sequenceNumber).second)
            throw ExceptionPL("Invalid XML (duplicate ServerID) in posted replication request data.");
    }

    const std::string document = WriteReplicationRecordList(list.GetRecordsNewerThan(map));
    WritePlainTextResponse(writer, ConstData(document), 200);
}

void HandleTriggerReplicate(ClientRegistrationList& list, ClientWriter& writer, std::int64_t contentLength,
                            GetStopFunctor& stop) {
    const ReplicationServerList before = list.CopyReplicationServerList();
    TemporaryFile posted;
    SaveRequestBodyToFile(writer, posted.GetLocation(),
                          static_cast<std::uint32_t>(std::clamp<std::int64_t>(contentLength, 0, 0xFFFFFFFF)));
    list.ReplaceReplicationServerList(posted.GetLocation().str());
    const ReplicationServerList after = list.CopyReplicationServerList();

    list.ReplicateFromServers(stop, after);

    for (const auto& [id, entry] : after.GetEntries()) {
        if (before.Contains(id)) continue;
        if (GatherStateLink* link = GetGatherStateLink()) link->AddHASiteIDs(id);
    }
    WritePlainTextResponse(writer, ConstData(""), 200);
}
