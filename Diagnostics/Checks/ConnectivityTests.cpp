/*
 * Two checks that turn a probe of the machine into a result code. The first polls a number another
 * process stores in the settings and tests one bit of it; the pause between tries is a callable
 * member, so a caller can replace the real sleep before Run. The second resolves a configured host
 * name and looks for that address in the kernel's interface list. Codes a check does not word
 * itself go to the base class's ResultText.
 */
#include "Diagnostics/Checks/ConnectivityTests.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <thread>
#include <utility>
#include <vector>

#include "Diagnostics/Checks/InstallationSettings.h"
#include "Sharewell/Base/DescriptorHandle.h"

VNTGatherConnectivityTest::VNTGatherConnectivityTest(std::string title, std::string testId, bool failureSeverity)
    : DiagnosticTest(std::move(title), std::move(testId), failureSeverity) {}

std::int32_t VNTGatherConnectivityTest::Run() {
    // A missing, empty or wrongly typed value raises and costs one try; the first number that
    // reads ends the loop, whichever way its bit stands.
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        try {
            const std::uint32_t result = ReadRequiredRegistryNumber(kGatherServiceKeyPath, "ConnectivityTestResult");
            // Only bit 4 counts: 17 & 16 is 16 and passes, while 15 & 16 is 0 and gives
            // NotConnected.
            return (result & 16) != 0 ? Passed : NotConnected;
        } catch (const std::exception&) {}
        // The wait also follows the last failed try, so NotReported comes after 15 x 200 ms.
        if (pause_)
            pause_(kReadInterval);
        else
            std::this_thread::sleep_for(kReadInterval);
    }
    return NotReported;
}

std::string VNTGatherConnectivityTest::ResultText(std::int32_t code) const {
    switch (code) {
        case NotReported: return "VNTGather has not reported on it's connectivity";
        case NotConnected: return "VNTGather reports it is not connected to the internet";
        default: return DiagnosticTest::ResultText(code);
    }
}

LocalHostAddressTest::LocalHostAddressTest(std::string title, std::string hostName, std::string testId,
                                           bool failureSeverity)
    : DiagnosticTest(std::move(title), std::move(testId), failureSeverity), hostName_(std::move(hostName)) {}

std::int32_t LocalHostAddressTest::Run() {
    // The socket library needs no start here; the interface list is asked of
    // a socket, as the platform this came from does it.
    const DescriptorHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.IsOpen()) return NoSocket;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* resolved = nullptr;
    if (::getaddrinfo(hostName_.c_str(), nullptr, &hints, &resolved) != 0 || !resolved) return NotResolved;
    // The address is copied out because freeaddrinfo releases the list it lies in. The AF_INET
    // hint is what makes the cast to sockaddr_in valid.
    const in_addr wanted = reinterpret_cast<const sockaddr_in*>(resolved->ai_addr)->sin_addr;
    ::freeaddrinfo(resolved);

    // The same room for the list as the original's 3,800 bytes gave it.
    std::vector<ifreq> interfaces(3800 / sizeof(ifreq));
    ifconf list{};
    // ifc_len goes in as the buffer's size in bytes and comes back as the bytes the kernel filled,
    // hence the division below.
    list.ifc_len = static_cast<int>(interfaces.size() * sizeof(ifreq));
    list.ifc_req = interfaces.data();
    if (::ioctl(socket.Get(), SIOCGIFCONF, &list) != 0) return NoInterfaceList;
    const std::size_t count = static_cast<std::size_t>(list.ifc_len) / sizeof(ifreq);
    for (std::size_t i = 0; i < count; ++i) {
        const sockaddr& address = interfaces[i].ifr_addr;
        if (address.sa_family != AF_INET) continue;
        // Both sides are in network byte order, so they compare without conversion.
        if (reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr == wanted.s_addr) return Passed;
    }
    return NotThisMachine;
}

std::string LocalHostAddressTest::ResultText(std::int32_t code) const {
    switch (code) {
        case SocketsNotStarted: return "Failed to initialize Windows sockets library";
        case NoSocket: return "Failed to open a socket on the host machine";
        case NotResolved: return "Could not get address info on the hostname " + hostName_;
        case NoInterfaceList: return "Failed to get the interface list of this machine";
        case NotThisMachine: return "The hostname " + hostName_ + " does not refer to this machine";
        default: return DiagnosticTest::ResultText(code);
    }
}
