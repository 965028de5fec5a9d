// The settings the plug-ins and the relay read, and the relay's connection limit.

#include "RootServer/RelaySettings/ParentRelayConfiguration.h"
#include "RootServer/Server/RootServerTestSupport.h"
#include "RootServer/Server/VNTRelayServer.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"

TEST(ParentRelayConfiguration, ReadsTheClientRegisterProxyAndTheComputerID) {
    TemporaryInstallationRoot root;
    {
        const ParentRelayConfiguration defaults;
        EXPECT_FALSE(defaults.ProxyUser.HasValue());
        EXPECT_FALSE(defaults.ProxyServer.HasValue());
        EXPECT_EQ(defaults.ProxyPort.GetValue(), 80u);
        EXPECT_FALSE(defaults.ControlServer.HasValue());
        EXPECT_EQ(defaults.ComputerID.GetValue(), 0u);
        EXPECT_EQ(defaults.ComputerID64.GetValue(), 0);
    }
    rootserver_test::SetAgentSetting("Veroridira Dezovu", "ClientRegister", "ProxyServer", "proxy.example");
    rootserver_test::SetAgentSetting("Veroridira Dezovu", "ClientRegister", "ProxyPort", "3128");
    ASSERT_TRUE(WriteConfigurationString(3, "Relay", "Control", "Server1", ConstData("http://parent:52311")));
    ASSERT_TRUE(WriteConfigurationNumber(1, "DoravavuveVorovu", "GlobalOptions", "ComputerID", 4242));
    const ParentRelayConfiguration configuration;
    EXPECT_STREQ(configuration.ProxyServer.GetText(), "proxy.example");
    EXPECT_EQ(configuration.ProxyPort.GetValue(), 3128u);
    EXPECT_STREQ(configuration.ControlServer.GetText(), "http://parent:52311");
    EXPECT_EQ(configuration.ComputerID.GetValue(), 4242u);
    // The 64-bit reading takes only an 8-byte value; the 32-bit one stays unread there.
    EXPECT_EQ(configuration.ComputerID64.GetValue(), 0);
}

TEST(VNTRelayProtocol, TakesUpTo16383Connections) {
    test_support::RecordingStatusUpdater status;
    VNTRelayProtocol protocol(status, nullptr);
    EXPECT_EQ(protocol.GetConnectionLimit(), kRootServerConnectionLimit);
    protocol.SetMaxConnections(2048);
    EXPECT_EQ(protocol.GetMaxConnections(), 2048u);
    protocol.SetMaxConnections(20000);
    EXPECT_EQ(protocol.GetMaxConnections(), 16383u);
}
