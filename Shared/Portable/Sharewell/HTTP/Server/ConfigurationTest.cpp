/*
 * Follows the server's settings from storage to a listening socket. Values stored as text under an
 * installation root are read by HTTPServerConfiguration, and HTTPServer::Configure hands them,
 * converted where needed, to the protocol and its connection settings. The first test checks the
 * configuration alone with nothing stored, the second the whole path, stored and unstored. The
 * last sets the protocol directly and takes the server through Initialize, Run and Close,
 * comparing its log, then lets two servers contend for one port.
 */
#include <gtest/gtest.h>

#include "Sharewell/HTTP/Server/HTTPServer.h"
#include "Sharewell/HTTP/Server/HTTPServerConfiguration.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

TEST(SharewellHTTPServerConfigurationTest, Defaults) {
    // Made before the configuration, so that its default paths and the InstallationPath calls
    // below refer to the same root.
    TemporaryInstallationRoot root;
    const HTTPServerConfiguration configuration("WebReports");
    EXPECT_STREQ(configuration.LogFilePath.GetValue(), "logfile.txt");
    EXPECT_EQ(configuration.LogFileSizeLimit, 0u);
    // Null, not "": EXPECT_STREQ tells the two apart, and the protocol is later seen to turn this
    // null into an empty host name.
    EXPECT_EQ(configuration.HostName.GetValue(), nullptr);
    EXPECT_EQ(configuration.PortNumber, 52311u);
    EXPECT_EQ(configuration.MaxConnections, 2048u);
    EXPECT_EQ(configuration.MaxRequestLineLength, 32768u);
    EXPECT_EQ(configuration.ReadTimeOut, 60u);
    EXPECT_EQ(configuration.WriteTimeOut, 300u);
    EXPECT_EQ(std::string(configuration.ServerRootPath.GetText()), InstallationPath("wwwroot"));
    EXPECT_EQ(configuration.ThrottleKBPS, 0u);
    EXPECT_STREQ(configuration.HttpLogDirectoryPath.GetValue(), "");
    EXPECT_EQ(configuration.HttpLogExpirationDays, 3u);
    EXPECT_EQ(configuration.UseSSLFlag, 0u);
    EXPECT_EQ(std::string(configuration.SSLCertificateFilePath.GetText()), InstallationPath("certfile.pem"));
    EXPECT_EQ(configuration.SSLSecurityLevel, HTTPServerConfiguration::kLibraryDefaultSecurityLevel);
    EXPECT_EQ(configuration.DynamicThrottleEnabled, 0u);
    EXPECT_EQ(configuration.DynamicThrottleMaxKBPS, 0u);
    EXPECT_EQ(configuration.DynamicThrottleMinKBPS, 0u);
    EXPECT_EQ(configuration.DynamicThrottlePercentage, 0u);
    EXPECT_EQ(configuration.MaxHeaderCount, 100u);
    EXPECT_EQ(configuration.RequestTimeOut, 1800u);
    EXPECT_EQ(configuration.MinReceiveRate, 512u);
    EXPECT_EQ(configuration.MinSendRate, 512u);
    EXPECT_EQ(configuration.ReceiveRateWindow, 60u);
    EXPECT_EQ(configuration.ReceiveRateGrace, 10u);
    EXPECT_EQ(configuration.MaxPlugInThreads, 256u);
    EXPECT_EQ(configuration.MaxPlugInThreadsPerAddress, 32u);
    EXPECT_STREQ(configuration.BodySpoolPath.GetText(), "");
    // 64u << 20 is 67108864, and 1u << 30 on the next line is 1073741824, which still fits in 32
    // bits.
    EXPECT_EQ(configuration.MaxSpooledBodySize, 64u << 20);
    EXPECT_EQ(configuration.BodySpoolLimit, 1u << 30);
    EXPECT_EQ(configuration.RefusalLogInterval, 60u);
    EXPECT_EQ(configuration.RequestHeadTimeOut, 20u);
    EXPECT_EQ(configuration.ConnectionSharePerAddress, 25u);
    EXPECT_EQ(configuration.EventLoops, 0u);
    EXPECT_EQ(configuration.MaxFreeMemoryKept, 64u << 20);
}

// Settings stored for the section reach the protocol converted: seconds to
// microseconds, the percentage to a fraction, the connection limit capped.
TEST(SharewellHTTPServerConfigurationTest, StoredSettingsReachTheProtocol) {
    TemporaryInstallationRoot root;
    // Each value differs from the default checked above, so a setting that is lost on its way to
    // the protocol fails its check instead of passing by chance. A new setting needs a row here, a
    // check below and a value other than its default.
    const struct {
        const char* name;
        const char* value;
    } stored[] = {
        {"PortNumber", "8052"},
        {"HostName", "127.0.0.1"},
        {"MaxConnections", "5000"},
        {"MaxRequestLineLength", "1000"},
        {"ReadTimeOut", "7"},
        {"WriteTimeOut", "9"},
        {"ServerRootPath", "/srv/www"},
        {"ThrottleKBPS", "64"},
        {"UseSSLFlag", "1"},
        {"SSLCertificateFilePath", "/etc/cert.pem"},
        {"SSLSecurityLevel", "0"},
        {"DynamicThrottleEnabled", "1"},
        {"DynamicThrottleMaxKBPS", "500"},
        {"DynamicThrottleMinKBPS", "20"},
        {"DynamicThrottlePercentage", "75"},
        {"MaxHeaderCount", "12"},
        {"RequestTimeOut", "30"},
        {"MinReceiveRate", "0"},
        {"MinSendRate", "2048"},
        {"ReceiveRateWindow", "20"},
        {"ReceiveRateGrace", "3"},
        {"MaxPlugInThreads", "8"},
        {"MaxPlugInThreadsPerAddress", "2"},
        {"BodySpoolPath", "/var/spool/bodies"},
        {"MaxSpooledBodySize", "1000000"},
        {"BodySpoolLimit", "5000000"},
        {"RefusalLogInterval", "5"},
        {"RequestHeadTimeOut", "4"},
        {"ConnectionSharePerAddress", "10"},
        {"EventLoops", "3"},
        {"MaxFreeMemoryKept", "1000000"},
    };
    // Stops at the first write that fails and names the setting, since the checks below mean
    // nothing without the stored values.
    for (const auto& s : stored)
        ASSERT_TRUE(WriteConfigurationString(2, "GatherService", "HTTPServer", s.name, s.value)) << s.name;
    const HTTPServerConfiguration configuration("GatherService");
    EXPECT_EQ(configuration.GetSection(), Stringy("GatherService"));

    // Declared before the server, which writes its log lines to it, so that it is destroyed after
    // the server.
    test_support::RecordingStatusUpdater status;
    HTTPServer server(status);
    server.Configure(configuration);
    HTTPProtocol& protocol = server.GetProtocol();
    EXPECT_EQ(protocol.GetPort(), 8052u);
    EXPECT_STREQ(protocol.GetHostName(), "127.0.0.1");
    // The stored 5000 is above the limit, so the limit itself comes back.
    EXPECT_EQ(protocol.GetMaxConnections(), HTTPProtocol::kDefaultConnectionLimit);
    const HTTPConnectionSettings& settings = protocol.GetSettings();
    EXPECT_EQ(settings.maxRequestLineLength, 1000u);
    // Stored seconds times 1000000: 7 becomes 7000000. The other time-outs, the rate window and
    // grace and the log interval are converted the same way.
    EXPECT_EQ(settings.readTimeOut, 7000000);
    EXPECT_EQ(settings.writeTimeOut, 9000000);
    EXPECT_EQ(settings.serverRootPath, "/srv/www");
    EXPECT_EQ(settings.throttleKBPS, 64u);
    EXPECT_TRUE(settings.useSSL);
    EXPECT_EQ(settings.sslCertificateFilePath, "/etc/cert.pem");
    // A stored 0 is a level of its own and must stay distinct from -1, which stands for no stored
    // level.
    EXPECT_EQ(settings.sslSecurityLevel, 0);
    EXPECT_TRUE(settings.dynamicThrottleEnabled);
    EXPECT_EQ(settings.dynamicThrottleMaxKBPS, 500u);
    EXPECT_EQ(settings.dynamicThrottleMinKBPS, 20u);
    // 75 percent becomes 75 / 100 = 0.75.
    EXPECT_DOUBLE_EQ(settings.dynamicThrottlePercentage, 0.75);
    EXPECT_EQ(settings.maxHeaderCount, 12u);
    EXPECT_EQ(settings.requestTimeOut, 30000000);
    // A stored 0 arrives as 0 and is not taken for a missing value, which would give 512.
    EXPECT_EQ(settings.minReceiveRate, 0u);
    EXPECT_EQ(settings.minSendRate, 2048u);
    EXPECT_EQ(settings.receiveRateWindow, 20000000);
    EXPECT_EQ(settings.receiveRateGrace, 3000000);
    // The stored names say threads where the protocol's fields say requests; MaxPlugInThreads and
    // MaxPlugInThreadsPerAddress end up in this field and the next.
    EXPECT_EQ(settings.maxPlugInRequests, 8u);
    EXPECT_EQ(settings.maxPlugInRequestsPerAddress, 2u);
    EXPECT_EQ(settings.bodySpoolPath, "/var/spool/bodies");
    EXPECT_EQ(settings.maxSpooledBodySize, 1000000u);
    EXPECT_EQ(settings.bodySpoolLimit, 5000000u);
    EXPECT_EQ(settings.refusalLogInterval, 5000000);
    EXPECT_EQ(settings.requestHeadTimeOut, 4000000);
    EXPECT_EQ(settings.connectionSharePerAddress, 10u);
    EXPECT_EQ(settings.eventLoops, 3u);
    EXPECT_EQ(settings.maxFreeMemoryKept, 1000000u);

    // Without a stored security level the library's own applies; without a
    // host name every address is served.
    TemporaryInstallationRoot empty;
    // The same section name as before, yet the defaults come back: the values were stored under
    // the first root, and the new one holds none.
    const HTTPServerConfiguration defaults("GatherService");
    // A server of its own, so that no value Configure set on the first one can pass for a default.
    HTTPServer other(status);
    other.Configure(defaults);
    EXPECT_EQ(other.GetProtocol().GetSettings().sslSecurityLevel, -1);
    EXPECT_STREQ(other.GetProtocol().GetHostName(), "");
    EXPECT_EQ(other.GetProtocol().GetSettings().readTimeOut, 60000000);
    EXPECT_EQ(other.GetProtocol().GetSettings().requestHeadTimeOut, 20000000);
    EXPECT_EQ(other.GetProtocol().GetSettings().connectionSharePerAddress, 25u);
    EXPECT_EQ(other.GetProtocol().GetSettings().eventLoops, 0u);
}

// The server's log lines around a run that ends on the abort request.
TEST(SharewellHTTPServerConfigurationTest, ServerLogLines) {
    test_support::RecordingStatusUpdater status;
    test_support::TemporaryFolder folder;
    HTTPServer server(status);
    // Port 0 lets the system choose a free port, so the test does not depend on a fixed one being
    // unused. GetPort gives the chosen port only after Initialize.
    server.GetProtocol().SetPort(0);
    server.GetProtocol().SetHostName("127.0.0.1");
    server.GetProtocol().GetSettings().serverRootPath = folder.Path();
    server.Initialize();
    EXPECT_NE(server.GetProtocol().GetPort(), 0u);
    // Asked for before Run, because Run holds this thread and nobody else here could end it.
    status.RequestAbort();
    server.Run();
    server.Close();
    const std::vector<std::string> expected = {"HTTPServer: Initialize",
                                               "TCPConnectionManager: Initialize",
                                               "TCPConnectionManager: Initialize Complete",
                                               "HTTPServer: Initialize Complete",
                                               "HTTPServer: Run",
                                               "HTTPServer: Run Complete",
                                               "HTTPServer: Close",
                                               "HTTPServer: Close Complete"};
    // Compares the whole list, so an extra line or another order fails too. It has to come before
    // the servers below, which log to the same status and would add their lines.
    EXPECT_EQ(status.Lines(), expected);

    // A port that another server listens on is refused.
    HTTPServer holder(status);
    holder.GetProtocol().SetPort(0);
    holder.GetProtocol().SetHostName("127.0.0.1");
    holder.Initialize();
    HTTPServer second(status);
    // Read after the holder's Initialize, when its port is the real one; before that it would be 0
    // and the second server would simply get another free port.
    second.GetProtocol().SetPort(holder.GetProtocol().GetPort());
    second.GetProtocol().SetHostName("127.0.0.1");
    EXPECT_THROW(second.Initialize(), SocketSetupError);
    // Closed only after the check, since the port has to be in use while the second server tries
    // to take it.
    holder.Close();
}

}  // namespace
