#include "RootServer/ClientRegister/ClientRegisterService.h"

#include <chrono>
#include <thread>

#include "RootServer/ClientRegister/ClientRegisterHandler.h"
#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "RootServer/ClientRegister/PingQueue.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"

namespace {

constexpr std::chrono::milliseconds kPauseSlice{50};

}  // namespace

void ServeClientRegisterRequest(ClientWriter& writer, HTTPPlugInInterface& request, const GenericFunctor& log,
                                GetStopFunctor& stop) {
    const ClientRegisterConfiguration configuration;
    ClientRegistrationList* list = nullptr;
    try {
        list = &ClientRegistrationList::The();
    } catch (...) {
        WriteClientRegisterError(writer, log, DescribeCurrentException());
        return;
    }
    ClientRegisterCall call;
    call.url = request.GetURL().ToString();
    call.method = request.GetMethod();
    call.peerAddress = request.GetClientAddress();
    call.userAgent = request.GetHeader("User-Agent");
    call.contentLength = request.GetContentLength();
    HandleClientRegisterRequest(writer, configuration, *list, call, log, stop);
}

ClientNotificationWorker::ClientNotificationWorker(std::function<bool()> stopRequested)
    : stopRequested_(std::move(stopRequested)) {}

std::uint64_t ClientNotificationWorker::RunCycle() {
    if (!configuration_) configuration_.emplace();
    ClientRegistrationList& list = ClientRegistrationList::The();
    PingSendSettings settings;
    settings.batchCount = configuration_->BatchCount;
    settings.port = static_cast<std::uint16_t>(configuration_->UDPMessagePort);
    settings.batchDelay = configuration_->BatchDelay;
    settings.repetitions = configuration_->PingRepetitionCount;
    return PingQueue::The().SendBatch(
        settings, [&list](std::uint64_t computer) { return list.GetPingAddress(computer); },
        [this](std::uint32_t milliseconds) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
            while (std::chrono::steady_clock::now() < until && !(stopRequested_ && stopRequested_()))
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                    kPauseSlice, until - std::chrono::steady_clock::now()));
        });
}

void WriteProcessRegistrationList() { ClientRegistrationList::The().WriteIfLoaded(); }

std::uint32_t ReadRegistrationListWritePeriod() {
    return ConfigurationNumber(2, kClientRegisterSection, kClientRegisterSubsection, "RegistrationListWritePeriod",
                               300);
}
