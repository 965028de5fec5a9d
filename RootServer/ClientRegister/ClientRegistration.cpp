#include "RootServer/ClientRegister/ClientRegistration.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "RootServer/ClientRegister/ClientRegisterHandler.h"
#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "RootServer/ClientRegister/PingForwarding.h"
#include "RootServer/ClientRegister/PingQueue.h"
#include "RootServer/PlugIn/PlugInRefusalLog.h"
#include "RootServer/StopFlag/ServiceStopFlag.h"
#include "Sharewell/Base/DescribeCurrentException.h"

namespace {

constexpr std::chrono::milliseconds kPauseSlice{50};
constexpr std::uint32_t kForwardWaitMilliseconds = 5000;

}  // namespace

ClientRegistration::ClientRegistration() = default;

ClientRegistration::~ClientRegistration() {
    stopping_ = true;
    WaitForPingForwards(kForwardWaitMilliseconds);
    try {
        ClientRegistrationList::ReleaseProcessList();
    } catch (...) {
        // The list could not be written at the end; nothing is left to tell.
    }
}

void ClientRegistration::ServeRegistration(const ClientRegisterCall& call) {
    const std::shared_ptr<const ClientRegisterConfiguration> configuration = CurrentClientRegisterConfiguration();
    ClientRegistrationList* list = nullptr;
    try {
        list = &ClientRegistrationList::The();
    } catch (...) {
        WriteClientRegisterError(call.writer, call.log, RefusalReasonOfCurrentException(), DescribeCurrentException());
        return;
    }
    HandleClientRegisterRequest(call, *configuration, *list);
}

void ClientRegistration::WriteRegistrationList() { ClientRegistrationList::The().WriteIfLoaded(); }

std::uint32_t ClientRegistration::RegistrationListWritePeriod() {
    return CurrentClientRegisterConfiguration()->RegistrationListWritePeriod;
}

void ClientRegistration::RunNotificationPass() {
    if (!notificationSettings_) notificationSettings_.emplace();
    ClientRegistrationList& list = ClientRegistrationList::The();
    PingSendSettings settings;
    settings.batchCount = notificationSettings_->BatchCount;
    settings.port = static_cast<std::uint16_t>(notificationSettings_->UDPMessagePort);
    settings.batchDelay = notificationSettings_->BatchDelay;
    settings.repetitions = notificationSettings_->PingRepetitionCount;
    const std::uint64_t own = ReadOwnComputerID();  // once for the whole batch
    datagrams_ += PingQueue::The().SendBatch(
        settings, [&list, own](std::uint64_t computer) { return list.GetPingAddress(computer, own); },
        [this](std::uint32_t milliseconds) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
            while (!stopping_ && !IsServiceStopping()) {
                const auto left = until - std::chrono::steady_clock::now();
                if (left <= std::chrono::steady_clock::duration::zero()) break;
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPauseSlice, left));
            }
        });
}

std::uint32_t ClientRegistration::RegisterWithParent() { return parentRegistration_.RegisterIfRelay(); }
