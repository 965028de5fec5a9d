#pragma once
// The client register as the root server runs it, installed into the
// process-wide objects' clientRegistration slot: each request gets a fresh
// settings copy and the process-wide registration list; the plug-in's worker
// runs the notification cycles and, on a relay, the registrations with its
// parent; the list is written periodically after
// requests and once more when the object goes.

#include <atomic>
#include <cstdint>
#include <optional>

#include "RootServer/ClientRegister/ClientRegisterConfiguration.h"
#include "RootServer/ClientRegister/ParentRegistration.h"
#include "RootServer/PlugIn/ClientRegistrationSubsystem.h"

class ClientRegistration : public ClientRegistrationSubsystem {
public:
    ClientRegistration();
    // Writes the process-wide list and lets it go.
    ~ClientRegistration() override;

    // Answers a list that cannot be created with the error reply, otherwise
    // HandleClientRegisterRequest.
    void ServeRegistration(const ClientRegisterCall& call) override;
    void WriteRegistrationList() override;
    std::uint32_t RegistrationListWritePeriod() override;
    // One cycle of the UDP queue with the settings read at the first cycle
    // (BatchCount, UDPMessagePort, BatchDelay, PingRepetitionCount). Its
    // pauses end early when the service stops.
    void RunNotificationPass() override;
    // ParentRegistration::RegisterIfRelay, on the plug-in's second worker.
    std::uint32_t RegisterWithParent() override;

    // Datagrams sent by the notification cycles so far.
    std::uint64_t GetDatagramsSent() const { return datagrams_; }

private:
    std::optional<ClientRegisterConfiguration> notificationSettings_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> datagrams_{0};
    ParentRegistration parentRegistration_;
};
