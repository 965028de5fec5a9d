#pragma once
// The checks of what this machine can reach: the gather service's last
// internet check, and the installer's host name naming this machine.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "Diagnostics/Checks/DiagnosticTest.h"

// How a check waits between tries; tests give one that does not sleep.
using DiagnosticPause = std::function<void(std::chrono::milliseconds)>;

// The gather service of the root server writes the outcome of its last
// connectivity check as "ConnectivityTestResult" (kGatherServiceKeyPath); bit
// 4 (16) is set when the internet was reachable.
class VNTGatherConnectivityTest : public DiagnosticTest {
public:
    enum Result : std::int32_t { Passed = 0, NotReported = 1, NotConnected = 2 };
    static constexpr int kReadAttempts = 15;
    static constexpr std::chrono::milliseconds kReadInterval{200};

    VNTGatherConnectivityTest() = default;
    VNTGatherConnectivityTest(std::string title, std::string testId, bool failureSeverity);

    // Up to 15 reads 200 ms apart (about 3 seconds) until the value reads.
    std::int32_t Run() override;
    std::string ResultText(std::int32_t code) const override;

    void SetPause(DiagnosticPause pause) { pause_ = std::move(pause); }

private:
    DiagnosticPause pause_;
};

// The host name resolves (IPv4, the first address only) to an address of one
// of this machine's interfaces.
class LocalHostAddressTest : public DiagnosticTest {
public:
    enum Result : std::int32_t {
        Passed = 0,
        SocketsNotStarted = 1,
        NoSocket = 2,
        NotResolved = 3,
        NoInterfaceList = 4,
        NotThisMachine = 5
    };

    LocalHostAddressTest() = default;
    LocalHostAddressTest(std::string title, std::string hostName, std::string testId, bool failureSeverity);

    std::int32_t Run() override;
    std::string ResultText(std::int32_t code) const override;

private:
    std::string hostName_;
};
