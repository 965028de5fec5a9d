#include "RootServer/MirrorRequest/DownloadRelayRequests.h"

#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "RootServer/DownloadTransfer/StopCallbackTransfers.h"
#include "RootServer/MirrorRequest/DownloadStore.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "RootServer/MirrorRequest/MirrorFileHelpers.h"
#include "RootServer/UrlFetch/UrlFetch.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"

namespace {

using mirror_files::DeleteQuietly;
using mirror_files::Exists;
using mirror_files::Join;
using mirror_files::ParseActionID;
}  // namespace

PendingHeaderHandler::PendingHeaderHandler(FileWritingPath* pending, std::uint32_t index)
    : HeaderHandler({}, "Vantrel VNTGather"), pending_(pending), index_(index) {}

void PendingHeaderHandler::HandleResponseHeaders(const char* text) {
    HeaderHandler::HandleResponseHeaders(text);
    if (!pending_ || !pending_->IsOpen() || index_ == 0) return;
    const auto length = static_cast<std::uint32_t>(GetContentLength());
    const char bytes[4] = {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                           static_cast<char>((length >> 16) & 0xFF), static_cast<char>((length >> 24) & 0xFF)};
    pending_->WriteAt(4ULL * (index_ - 1), ConstData(bytes, 4));
    pending_->Flush();
}

void ProcessDownloadRelayRequest(const FileLocation& relayRequest, DownloadProcessingContext& context) {
    const FileLocation working = InboxFile(context.inbox, "tdr_in_process");
    try {
        CopyFileReplacing(relayRequest, working);
    } catch (...) {
        return;  // tried again in a later turn
    }
    const auto dropBoth = [&] {
        DeleteQuietly(working);
        DeleteQuietly(relayRequest);
    };
    try {
        FileReadingPath check(working);
        check.Close();
    } catch (...) {
        GatherLogError("Error opening download relay request file.");
        return dropBoth();
    }
    const std::string name = relayRequest.GetLeafName();
    std::string rest = name.substr(std::min(name.size(), name.find('_') + 1));
    std::string tail;
    const std::size_t underscore = rest.find('_');
    if (underscore != std::string::npos) {
        tail = rest.substr(underscore + 1);
        rest = rest.substr(0, underscore);
    }
    const std::uint32_t id = ParseActionID(rest);
    const std::uint32_t thisServer = ClientRegistrationList::GetThisServerID();
    const std::string mark = std::to_string(thisServer) + "_";
    if (tail.find(mark) != std::string::npos) return dropBoth();
    if (id == 0) {
        GatherLogError("Bad action id from download relay request file.");
        return dropBoth();
    }
    const std::string idText = std::to_string(id);
    GatherLogVerbose("Beginning relay download request for action id: " + idText);
    if (Exists(InboxFile(context.inbox, "dl_" + idText))) {
        GatherLogError("The dl_ file for this action already exists, the download relay request is redundant.");
        return dropBoth();
    }
    if (Exists(InboxFile(context.inbox, "rdl_" + idText))) {
        GatherLogError("The rdl_ file for this action already exists, the download relay request is redundant.");
        return dropBoth();
    }
    const FileLocation actionDirectory = ActionDirectory(context.store, id);
    if (Exists(actionDirectory)) {
        try {
            for (DirectoryIterator entry(actionDirectory, "*"); entry.IsValid(); entry.Next()) {
                if (entry->IsFile()) DeleteFileOrDirectoryIfPresent(entry->GetLocation());
            }
            DeleteFileOrDirectoryIfPresent(actionDirectory);
        } catch (...) {
            GatherLogError("Error removing files.");
            return dropBoth();
        }
    }
    FileWritingPath pending;
    try {
        EnsureDirectoryExists(actionDirectory);
        pending.Create(Join(actionDirectory, "pending"));
    } catch (...) {
        GatherLogError("Error creating pending file.");
        dropBoth();
        WriteActionFailure(actionDirectory, "Unable to create pending status file");
        return;
    }
    const FileLocation fetched = Join(actionDirectory, "dl_" + idText);
    try {
        std::string errors;
        // A copy of the entries: the list the copy came from is a temporary.
        const ReplicationServerList::Entries servers =
            ClientRegistrationList::The().CopyReplicationServerList().CopyEntries();
        for (const auto& [serverID, server] : servers) {
            if (!server.connected || serverID == thisServer || server.lastUpdateServerID != serverID) continue;
            std::string url = server.serverURL;
            if (url.empty()) url = "http://" + server.serverName + ":" + std::to_string(server.serverPort);
            if (url.back() != '/' && url.back() != '\\') url += "/";
            url += "vnmirror/downloads/" + idText + "/dl_" + idText + "_" + tail + mark;
            PendingHeaderHandler headers(&pending, 1);
            GetPostConnectionSettings direct;
            int status = 0;
            const int code = HTTPGetWithStopCallback(url.c_str(), fetched.GetSystemPath().c_str(), direct, &headers,
                                                     &status, {}, {}, context.stopRequested);
            FetchResult result;
            SetResultFromClientCode(result, code, status, url);
            if (result.IsSuccess()) {
                CopyFileReplacing(fetched, InboxFile(context.inbox, "dl_" + idText));
                pending.Close();
                GatherLogVerbose("Relay download request successful for action id: " + idText);
                return dropBoth();
            }
            errors += url + ": " + result.DescribeWithDetail() + "\n";
        }
        pending.Close();
        const std::string message = "Could not download dl_ file from any peers: dl_" + idText + "\n" + errors;
        GatherLogError(message);
        DeleteQuietly(fetched);
        dropBoth();
        WriteActionFailure(actionDirectory, message);
    } catch (...) {
        try {
            if (pending.IsOpen()) pending.Close();
        } catch (const FileIOError&) {
            GatherLogCurrentException("Unable to close " + pending.GetLocation().GetSystemPath());
        }
        GatherLogError("Unknown error processing request.");
        dropBoth();
        WriteActionFailure(actionDirectory, "Unknown error processing request.");
    }
}
