#include "Sharewell/HTTP/Server/TCPConnectionManager.h"

#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/HTTP/Server/PlatformInitialization.h"
#include "Sharewell/HTTP/Server/TCPProtocolBase.h"
#include "Sharewell/Log/StatusUpdater.h"

TCPConnectionManager::TCPConnectionManager(StatusUpdater& status) : status_(status) {}

TCPConnectionManager::~TCPConnectionManager() = default;

void TCPConnectionManager::AddProtocol(TCPProtocolBase& protocol) {
    protocol.AttachToManager(*this);
    protocols_.push_back(&protocol);
}

SocketPoller& TCPConnectionManager::GetPoller() {
    if (!poller_) poller_ = std::make_unique<SocketPoller>();
    return *poller_;
}

void TCPConnectionManager::Initialize() {
    status_.LogMessage("TCPConnectionManager: Initialize");
    InitializePlatform();
    GetPoller();
    for (TCPProtocolBase* protocol : protocols_) protocol->Initialize();
    status_.LogMessage("TCPConnectionManager: Initialize Complete");
}

void TCPConnectionManager::Run() {
    SocketPoller& poller = GetPoller();
    SelectPass pass(poller);
    busySince_.reset();
    loopThread_ = std::this_thread::get_id();
    // The loop's thread is known only while it runs, whichever way it ends.
    struct LoopThreadReset {
        std::atomic<std::thread::id>& id;
        ~LoopThreadReset() { id = std::thread::id(); }
    } reset{loopThread_};
    while (!status_.IsAbortRequested() && !stopRequested_) {
        pass.now = Clock::now();
        pass.wait = std::chrono::milliseconds(100);
        for (TCPProtocolBase* protocol : protocols_) protocol->PrepareSelect(pass);
        const auto wait = pass.wait.count() < 0 ? 0 : static_cast<int>(pass.wait.count());
        if (!poller.Wait(wait, pass.ready)) ReportSocketBusy();
        pass.now = Clock::now();
        for (TCPProtocolBase* protocol : protocols_) protocol->ProcessSelect(pass);
        if (busySince_ && Clock::now() - *busySince_ >= busyLimit_) {
            status_.LogMessage("TCPConnectionManager: SocketBusyError persisted for 30 seconds, exiting.");
            throw SocketBusyError();
        }
    }
}

void TCPConnectionManager::RequestStop() {
    stopRequested_ = true;
    GetPoller().Wake();
}

void TCPConnectionManager::Close() {
    for (TCPProtocolBase* protocol : protocols_) protocol->Close();
}

void TCPConnectionManager::ReportSocketBusy() {
    if (!busySince_) busySince_ = Clock::now();
}

void TCPConnectionManager::ReportSocketProgress() { busySince_.reset(); }
