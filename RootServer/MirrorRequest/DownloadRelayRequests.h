#pragma once
// Relay requests: an agent or relay asked this server for an action it has
// neither queued nor mirrored, so the relay connection dropped an empty
// "dr_<id>[_<servers>]" into the inbox. The request file of the action is
// fetched from the other root servers of the replication server list (each
// asked for vnmirror/downloads/<id>/dl_<id>_<servers><this server>_) and
// queued as "dl_<id>"; a request that has come back to this server is
// dropped.

#include <cstdint>
#include <string>

#include "RootServer/MirrorRequest/DownloadRequestProcessing.h"
#include "Sharewell/Files/FilePaths.h"
#include "Windows/GetPost/HeaderHandler.h"

void ProcessDownloadRelayRequest(const FileLocation& relayRequest, DownloadProcessingContext& context);

// Records the content length of the file being fetched in slot index - 1 of
// the pending file (a 32-bit little-endian value).
class PendingHeaderHandler : public HeaderHandler {
public:
    PendingHeaderHandler(FileWritingPath* pending, std::uint32_t index);
    void HandleResponseHeaders(const char* text) override;

private:
    FileWritingPath* pending_;
    std::uint32_t index_;
};
