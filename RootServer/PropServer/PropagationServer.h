#pragma once
// The propagation server: the work behind the plug-in
// "cgi-bin/VNPropServer/VNPropServer.exe". The administration tool publishes
// a new version of the master action site, an operator site or a custom site
// in four signed requests (GetTokenAndLock, TransferSitePackage, CreateDiff,
// CommitToPatchelServer) and gives up with AbortTransaction. README.md of
// this folder describes the wire format and the replies.

#include <cstdint>
#include <string>
#include <string_view>

#include "RootServer/PlugIn/PropagationSubsystem.h"
#include "RootServer/PropServer/PropagationMessage.h"
#include "RootServer/PropServer/PropagationServerSettings.h"

class MastheadTrustAnchors;

class PropagationServer : public PropagationSubsystem {
public:
    explicit PropagationServer(PropagationServerSettings settings);

    // HandlePropagationRequest: reads the posted body into a temporary file
    // and dispatches it; every failure is answered with the error reply.
    void ServePropagation(const PropagationRequest& request) override;
    std::string TransactionFolder() override { return settings_.baseSiteArchivePath.str(); }

    // Reads, authorizes and answers one stored message; failures pass out
    // (after the site's lock was released when the message named it).
    void DispatchPropagationMessage(const FileLocation& messageFile, DataReceiver& reply);

    // The anchors mastheads are checked against; the process-wide ones
    // (from the installation's trust-anchor folders) unless set.
    void SetTrustAnchors(const MastheadTrustAnchors* anchors) { anchors_ = anchors; }

    const PropagationServerSettings& GetSettings() const { return settings_; }
    void WriteDebugLine(std::string_view text) { debug_.WriteDebugLine(text); }

    // The largest message read.
    static constexpr std::int64_t kLongestMessage = 104857600;

private:
    void HandleGetTokenAndLock(const PropagationMessage& message, DataReceiver& reply);
    void HandleTransferSitePackage(const PropagationMessage& message, const FileLocation& messageFile,
                                   DataReceiver& reply);
    void HandleAbortTransaction(const PropagationMessage& message, DataReceiver& reply);
    void HandleCreateDiff(const PropagationMessage& message, DataReceiver& reply);
    void HandleCommitToServer(const PropagationMessage& message, const FileLocation& messageFile, DataReceiver& reply);

    PropagationServerSettings settings_;
    PropagationDebugLog debug_;
    const MastheadTrustAnchors* anchors_ = nullptr;
};

// The error reply: "Content-type: text/plain", an empty line,
// "AbortTransaction", a line end and the text; ends the reply.
void SendAbortTransactionReply(DataReceiver& reply, const std::string& text);

// Called inside a catch block: the reply text of the exception in flight.
std::string DescribePropagationFailure();
