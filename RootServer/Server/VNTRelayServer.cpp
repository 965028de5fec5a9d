#include "RootServer/Server/VNTRelayServer.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

#include "RootServer/MirrorRequest/DownloadTreeAccess.h"
#include "RootServer/PlugIn/PlugInRefusalLog.h"
#include "RootServer/PlugIn/RootServerPlugInPaths.h"
#include "RootServer/RelaySettings/ActionSiteEpoch.h"
#include "RootServer/Server/DownloadRelay.h"
#include "RootServer/Upload/UploadPaths.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/HTTP/Server/HTTPServerConfiguration.h"
#include "Sharewell/Log/StatusUpdater.h"
#include "Sharewell/SettingsStore/SettingsValueCache.h"

// ---- VNTRelayConnection ----

VNTRelayConnection::VNTRelayConnection(const HTTPConnectionSettings& settings, StatusUpdater& status, void* context)
    : HTTPConnection(settings, status, context) {
    // One table for every connection: an idle connection holds no copy.
    static const std::shared_ptr<const HTTPAliasTable> aliases = [] {
        auto table = std::make_shared<HTTPAliasTable>();
        for (const RootServerAlias& alias : kRootServerAliases)
            table->push_back(HTTPAlias{alias.shortName, alias.path});
        return table;
    }();
    UseAliasTable(aliases);
}

void VNTRelayConnection::SendError(int status) {
    if (status == 404) {
        StatusUpdater& updater = GetStatusUpdater();
        const DownloadPath download = ParseDownloadPath(
            GetLastFilePath().str(), true, [&updater](const std::string& line) { updater.LogMessage(line); });
        // Only a download the gather service can fetch is asked for: any
        // other path under the download tree gets its 404 and nothing more.
        if (download.actionID != 0 && download.requestable)
            RequestDownload(download.actionID, download.suffix, updater);
    }
    HTTPConnection::SendError(status);
}

void VNTRelayConnection::HandleRequest() {
    if (ActionSiteEpochChanged()) epochChanged_ = true;
    HTTPConnection::HandleRequest();
}

namespace {

// The first segment of a path relative to the server root ("/" or "\" separated).
std::string_view FirstSegment(std::string_view path) {
    while (!path.empty() && (path.front() == '/' || path.front() == '\\')) path.remove_prefix(1);
    return path.substr(0, path.find_first_of("/\\"));
}

// The path's second segment: below the uploads folder, the partial file of
// an upload still arriving is "_" + its hash value.
std::string_view SecondSegment(std::string_view path) {
    const std::string_view first = FirstSegment(path);
    path.remove_prefix(std::min(path.size(), static_cast<std::size_t>(first.data() - path.data()) + first.size()));
    return FirstSegment(path);
}

}  // namespace

void VNTRelayConnection::ServeFile(const StringPL& path) {
    if (FirstSegment(path.view()) == kPublishedUploadsFolder) {
        // Uploads: an upload still arriving ("_" names) is nobody's to
        // fetch; a published one is served as a download, never as a page.
        const std::string_view name = SecondSegment(path.view());
        if (!name.empty() && name.front() == '_') {
            HTTPConnection::SendError(404);
            return;
        }
        ServeFileAsDownload(path);
        return;
    }
    const std::string full = FileLocation::FileLocationJoin(FileLocation(GetServerRootPath()), path.c_str()).str();
    // Request, partial and state files of the download tree list the actions'
    // URLs: refused here, before the relay's own 404 would ask for anything.
    if (!MayServeDownloadTreeFile(full, GetClientAddress())) {
        HTTPConnection::SendError(403);
        return;
    }
    const DownloadPath download = ParseDownloadPath(full, false, nullptr);
    if (!download.dlPath.empty()) {
        HTTPConnection::ServeFile(StringPL(download.dlPath));
        return;
    }
    if (download.actionID == 0) {
        HTTPConnection::ServeFile(path);
        return;
    }
    const std::string cached = FindCachedDownload(download.actionID, download.index);
    if (!cached.empty()) {
        HTTPConnection::ServeFile(StringPL(cached));
        if (GetResponseStatus() != 404) return;
    }
    HTTPConnection::ServeFile(path);
}

// ---- VNTRelayProtocol ----

VNTRelayProtocol::VNTRelayProtocol(StatusUpdater& status, void* context)
    : HTTPProtocol(status, context, kRootServerConnectionLimit), pool_(kRootServerConnectionLimit) {}

VNTRelayProtocol::~VNTRelayProtocol() { pool_.DestroyAll(); }

std::size_t VNTRelayProtocol::GetConnectionCount() { return pool_.GetCount(); }

HTTPConnection* VNTRelayProtocol::GetConnection(std::size_t index) { return pool_.Get(index); }

HTTPConnection* VNTRelayProtocol::CreateConnection() {
    return pool_.Create(GetSettings(), GetStatusUpdater(), GetContext());
}

void VNTRelayProtocol::DestroyConnections() { pool_.DestroyAll(); }

void VNTRelayProtocol::ProcessSelect(SelectPass& pass) {
    // Each request looks whether the store changed (its action-site epoch, a
    // post's settings): one look at the store's change notifications serves
    // the pass.
    const SettingsCheckTurn turn;
    StatusUpdater& status = GetStatusUpdater();
    if (closeResponsesAsked_.exchange(false)) CloseResponses();
    for (std::size_t i = 0; i < pool_.GetCount() && !status.IsAbortRequested(); ++i) {
        if (pool_.Get(i)->IsEpochChanged()) {
            ClaimEpochReset();
            break;
        }
    }
    HTTPProtocol::ProcessSelect(pass);
}

void VNTRelayProtocol::ClaimEpochReset() {
    // Connections of several loops may see the new epoch before any loop
    // has recorded it: the loop that claims the reset runs it; the others
    // keep their marks and look again in their next pass, by when the
    // reset has closed their responses (and cleared the marks) or is over.
    // Under the claim the epochs are compared again, so that a loop whose
    // marks date from before a reset just finished runs no second one.
    auto& first = static_cast<VNTRelayProtocol&>(*GetLoopGroup().front());
    bool claimed = false;
    if (!first.epochResetClaimed_.compare_exchange_strong(claimed, true)) return;
    struct Release {
        std::atomic<bool>& claim;
        ~Release() { claim = false; }
    } release{first.epochResetClaimed_};
    if (ActionSiteEpochChanged())
        ResetAfterEpochChange();
    else
        for (std::size_t i = 0; i < pool_.GetCount(); ++i) pool_.Get(i)->ClearEpochChanged();
}

void VNTRelayProtocol::ResetAfterEpochChange() {
    StatusUpdater& status = GetStatusUpdater();
    status.LogMessage(
        "VNTRelayServer: the action-site epoch changed: closing the responses in progress and "
        "handing the cached downloads back");
    CopyActionSiteEpoch();
    // Every loop of the group serves protocols of this class
    // (VNTRelayServer::CreateLoopProtocol).
    for (HTTPProtocol* member : GetLoopGroup()) {
        if (member == this) continue;
        static_cast<VNTRelayProtocol*>(member)->closeResponsesAsked_ = true;
        static_cast<VNTRelayProtocol*>(member)->WakeLoop();
    }
    CloseResponses();
    FlushDownloadCache(status);
}

void VNTRelayProtocol::CloseResponses() {
    StatusUpdater& status = GetStatusUpdater();
    for (std::size_t i = 0; i < pool_.GetCount() && !status.IsAbortRequested(); ++i) {
        VNTRelayConnection* connection = pool_.Get(i);
        connection->ClearEpochChanged();
        try {
            if (connection->GetState() == HTTPConnection::kWritingResponse) connection->Close(false);
        } catch (...) {
            if (!connection->IsClosed()) connection->Close(true);
        }
    }
}

// ---- VNTRelayServer ----

VNTRelayServer::VNTRelayServer(StatusUpdater& status, void* context)
    : HTTPServer(status, context), context_(context), relayProtocol_(status, context) {}

VNTRelayServer::~VNTRelayServer() { DestroyEventLoops(); }

std::unique_ptr<HTTPProtocol> VNTRelayServer::CreateLoopProtocol() {
    return std::make_unique<VNTRelayProtocol>(status_, context_);
}

void VNTRelayServer::Configure(const HTTPServerConfiguration& configuration) {
    ApplyConfiguration(configuration, relayProtocol_);
    // The plug-ins' refusal lines take the interval of the HTTP layer's.
    PlugInRefusalLog::Instance().SetInterval(std::chrono::seconds(configuration.RefusalLogInterval.GetValue()));
}

void VNTRelayServer::Initialize() {
    status_.LogMessage("VNTRelayServer: Initialize");
    connectionManager_.AddProtocol(relayProtocol_);
    connectionManager_.Initialize();
    InitializeEventLoops(relayProtocol_);
    status_.LogMessage("VNTRelayServer: Listening on port " + std::to_string(relayProtocol_.GetPort()));
    status_.LogMessage("VNTRelayServer: Initialize Complete");
}
