/*
 * Runs three checks of the machine and reports each as a number that the matching ResultText turns
 * into words; no check keeps state between the two calls. The domain controller and TCP/IP checks
 * consult registry settings first and can fall back on Samba's configuration and the ODBC data
 * source. The system check skips the registry and asks uname and the os-release file. The order of
 * sources matters, because the first one that answers decides.
 */
#include "Diagnostics/Checks/SystemTests.h"

#include <netdb.h>
#include <odbcinst.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <strings.h>
#include <utility>

#include "Diagnostics/Checks/InstallationSettings.h"
#include "Diagnostics/Checks/MachineRoles.h"
#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/SystemError/Error.h"
#include "Windows/Registry/Registry.h"

namespace {

constexpr const char* kSqlInstanceNamesKeyPath = "SOFTWARE\\Microsoft\\Microsoft SQL Server\\Instance Names\\SQL";
constexpr const char* kSqlDefaultNetLibKeyPath = "SOFTWARE\\Microsoft\\MSSQLServer\\MSSQLServer\\SuperSocketNetLib";
// Applies to each address in turn, not to the whole test: a host with three silent addresses takes
// up to 15 seconds, besides the name lookup.
constexpr int kDatabaseConnectTimeoutMilliseconds = 5000;

// One setting of an ODBC data source; empty when it has none.
std::string DataSourceSetting(const std::string& dataSource, const char* name) {
    char value[1024] = {};
    ::SQLGetPrivateProfileString(dataSource.c_str(), name, "", value, sizeof value, "odbc.ini");
    return value;
}

// Whether a TCP connection to one of the host's addresses is accepted within
// the time-out.
bool AcceptsTcpConnection(const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses) != 0) return false;
    bool accepted = false;
    for (const addrinfo* address = addresses; address && !accepted; address = address->ai_next) {
        // Non-blocking, so that connect returns at once and poll sets the limit; a blocking
        // connect would wait as long as the system's own time-out.
        const DescriptorHandle socket(
            ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol));
        if (!socket.IsOpen()) continue;
        if (::connect(socket.Get(), address->ai_addr, address->ai_addrlen) == 0) {
            // Leaves the loop rather than the function, so that the address list is still freed.
            accepted = true;
            break;
        }
        // EINPROGRESS means the attempt is under way; another error ends it for this address, and
        // the next one is tried.
        if (errno != EINPROGRESS) continue;
        pollfd wait{socket.Get(), POLLOUT, 0};
        if (::poll(&wait, 1, kDatabaseConnectTimeoutMilliseconds) != 1) continue;
        int error = 0;
        socklen_t length = sizeof error;
        // A socket also turns writable when its connection fails, so the outcome has to be read
        // from SO_ERROR: 0 means connected, and a refused connection leaves ECONNREFUSED there.
        accepted = ::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    ::freeaddrinfo(addresses);
    return accepted;
}

// The installation's PostgreSQL server and TCP/IP; NotDetermined when the
// data source names no host to reach over TCP.
std::int32_t DatabaseServerTcpIp() {
    const std::string dataSource = ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kDatabaseSettingsKeyPath, "DSN", "");
    if (dataSource.empty()) return SQLServerTcpIpEnabledTest::NotDetermined;
    std::string host = DataSourceSetting(dataSource, "Servername");
    // The host may stand under either name; "Servername" wins when both are set.
    if (host.empty()) host = DataSourceSetting(dataSource, "Server");
    // No host, or a socket folder: the data source does not say how TCP fares.
    if (host.empty() || host.front() == '/') return SQLServerTcpIpEnabledTest::NotDetermined;
    std::string port = DataSourceSetting(dataSource, "Port");
    if (port.empty()) port = "5432";
    return AcceptsTcpConnection(host, port) ? SQLServerTcpIpEnabledTest::Passed : SQLServerTcpIpEnabledTest::NotEnabled;
}

}  // namespace

DomainControllerTest::DomainControllerTest(std::string title, std::string testId, bool failureSeverity)
    : DiagnosticTest(std::move(title), std::move(testId), failureSeverity) {}

std::int32_t DomainControllerTest::Run() {
    RegistryKey key;
    const std::uint32_t opened = TryOpenRegistryKey(HKEY_LOCAL_MACHINE, kProductOptionsKeyPath, KEY_READ, key);
    // Only an absent key hands the question to Samba. Another failure to open it is reported as
    // such, so it is not mistaken for a machine without the setting.
    if (opened == SettingsResult::NotFound) {
        // No recorded product type: what Samba's configuration makes of
        // the machine.
        switch (ReadDirectoryServerRole()) {
            case DirectoryServerRole::DomainController: return IsDomainController;
            case DirectoryServerRole::Unreadable: return ValueNotRead;
            case DirectoryServerRole::None: return Passed;
        }
        return Passed;
    }
    if (opened != SettingsResult::Success) return KeyNotOpened;
    SettingsValue value;
    const std::uint32_t queried = key->QueryValue("ProductType", value);
    // The query only has to show that the value exists, so MoreData counts as found too; the text
    // is read separately below.
    if (queried != SettingsResult::Success && queried != SettingsResult::MoreData) return ValueMissing;
    std::string productType;
    try {
        productType = ReadRequiredRegistryText(kProductOptionsKeyPath, "ProductType");
    } catch (const std::exception&) {
        return ValueNotRead;
    }
    // LanmanNT is the product type Windows records on domain controllers; other types, such as
    // ServerNT, pass. Case is ignored.
    return ::strcasecmp(productType.c_str(), "LanmanNT") == 0 ? IsDomainController : Passed;
}

std::string DomainControllerTest::ResultText(std::int32_t code) const {
    const std::string key = kProductOptionsKeyPath;
    switch (code) {
        case KeyNotOpened: return "The registry key HKLM\\" + key + " does not exist";
        case ValueMissing: return "The value \"ProductType\" does not exist in HKLM\\" + key;
        case ValueNotRead: return "Failed to query the registry value HKLM\\" + key + "\\ProductType";
        case IsDomainController: return "The machine is a domain controller";
        default: return DiagnosticTest::ResultText(code);
    }
}

WindowsServerTest::WindowsServerTest(std::string title, std::string testId, bool failureSeverity)
    : DiagnosticTest(std::move(title), std::move(testId), failureSeverity) {}

std::int32_t WindowsServerTest::Run() {
    utsname system{};
    if (::uname(&system) != 0) return VersionNotRead;
    if (std::string_view(system.sysname) != "Linux") return NotAServer;
    // Without a readable os-release file the result is VersionNotRead, while a system that is read
    // but not supported gives NotAServer.
    const std::optional<OperatingSystemRelease> release = ReadOperatingSystemRelease();
    if (!release) return VersionNotRead;
    return IsSupportedServerSystem(*release) ? Passed : NotAServer;
}

std::string WindowsServerTest::ResultText(std::int32_t code) const {
    switch (code) {
        case VersionNotRead: return "The call to GetVersionEx failed";
        case NotAServer: return "This machine is not running a Windows server operating system";
        default: return DiagnosticTest::ResultText(code);
    }
}

SQLServerTcpIpEnabledTest::SQLServerTcpIpEnabledTest(std::string title, std::string testId, bool failureSeverity)
    : DiagnosticTest(std::move(title), std::move(testId), failureSeverity) {}

std::int32_t SQLServerTcpIpEnabledTest::Run() {
    std::string netLibKey = kSqlDefaultNetLibKeyPath;
    try {
        // netLibKey changes only after this read succeeds, so a throw leaves the default key in
        // place. An instance recorded as X moves the lookup to SOFTWARE\Microsoft\Microsoft SQL
        // Server\X\MSSQLServer\SuperSocketNetLib.
        const std::string instance = ReadRequiredRegistryText(kSqlInstanceNamesKeyPath, "MSSQLSERVER");
        netLibKey = "SOFTWARE\\Microsoft\\Microsoft SQL Server\\" + instance + "\\MSSQLServer\\SuperSocketNetLib";
    } catch (const std::exception&) {}
    // A list that can be read is final: without an entry spelled exactly "tcp" the result is
    // NotEnabled, and the later sources are not tried. Only a throw moves on to them.
    try {
        for (const std::string& protocol : ReadRequiredRegistryTextList(netLibKey, "ProtocolList"))
            if (protocol == "tcp") return Passed;
        return NotEnabled;
    } catch (const std::exception&) {}
    try {
        return ReadRequiredRegistryNumber(netLibKey + "\\Tcp", "Enabled") != 0 ? Passed : NotEnabled;
    } catch (const std::exception&) {}
    // Neither SQL Server setting could be read, so the host of the data source is tried over the
    // network; this step can take several seconds.
    return DatabaseServerTcpIp();
}

std::string SQLServerTcpIpEnabledTest::ResultText(std::int32_t code) const {
    switch (code) {
        case NotEnabled: return "TCP/IP does not appear to be enabled on SQL Server";
        case NotDetermined: return "Failed to determine if TCP/IP is enabled on SQL server";
        default: return DiagnosticTest::ResultText(code);
    }
}
