// Notifications this server sends of its own accord reach the UDP queue of
// the agents registered here, the same way as a request from this machine.

#include <gtest/gtest.h>

#include "RootServer/ClientRegister/ClientNotifications.h"
#include "RootServer/ClientRegister/ClientRegisterTestSupport.h"
#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "RootServer/ClientRegister/GatherStateLink.h"
#include "RootServer/ClientRegister/LocalNotifications.h"
#include "RootServer/ClientRegister/PingQueue.h"
#include "RootServer/ClientRegister/PingTypes.h"

namespace {

using namespace clientregister_test;

class LocalNotificationsTest : public ::testing::Test {
protected:
    LocalNotificationsTest() {
        SetOwnComputerID(500);
        PingQueue::The().Clear();
    }
    ~LocalNotificationsTest() override {
        ClientRegistrationList::ReleaseProcessList();
        PingQueue::The().Clear();
    }

    std::uint64_t RegisterAgent(std::uint32_t address, bool manyVersion) {
        std::uint64_t id = 0;
        ClientRegistrationList::The().Register(id, 0, false, false, address, 1, manyVersion);
        return id;
    }

    // The queued packets of each computer, by computer.
    std::map<std::uint64_t, std::vector<QueuedPing>> Queued() {
        std::map<std::uint64_t, std::vector<QueuedPing>> out;
        for (const PingBatchEntry& entry : PingQueue::The().TakeBatch(1000, [](std::uint64_t) { return 1u; }))
            out[entry.computer] = entry.pings.ListPackets();
        return out;
    }

    ClientRegisterRoot root_;
};

TEST_F(LocalNotificationsTest, NewSiteVersionsReachEveryAgentInTheirForm) {
    const std::uint64_t plain = RegisterAgent(Address(10, 0, 0, 1), false);
    const std::uint64_t manyVersion = RegisterAgent(Address(10, 0, 0, 2), true);
    LocalClientNotification notification;
    notification.command = "GatherHash";
    notification.argument = 7;
    notification.argument1MV = 0xABCD;
    notification.argument2 = 99;
    // The agent of this machine (counted, not registered) and the two agents.
    EXPECT_EQ(SendLocalClientNotification(notification), 3u);

    const auto queued = Queued();
    ASSERT_EQ(queued.count(plain), 1u);
    ASSERT_EQ(queued.at(plain).size(), 1u);
    const QueuedPing ping = queued.at(plain)[0];
    EXPECT_EQ(ping.type, kPingGatherHash);
    EXPECT_EQ(ping.argument, 7u);
    EXPECT_EQ(ping.argument2, 99u);
    // The agent of this machine cannot handle many-version pings (it is not
    // registered), so the many-version agent gets the plain form too.
    EXPECT_EQ(queued.at(manyVersion)[0].type, kPingGatherHash);
    EXPECT_EQ(queued.at(manyVersion)[0].sequence, ping.sequence);
    // No registration names this machine's id: nothing is queued for it,
    // which the queue would only find no address for.
    EXPECT_EQ(queued.count(500), 0u);
    // Registered here, it is notified (and counted among the agents too).
    std::uint64_t own = 500;
    ClientRegistrationList::The().Register(own, 0, false, false, Address(127, 0, 0, 1), 1, false);
    EXPECT_EQ(SendLocalClientNotification(notification), 4u);
    EXPECT_EQ(Queued().count(500), 1u);
}

TEST_F(LocalNotificationsTest, OneComputerGetsItsOwnNotification) {
    const std::uint64_t agent = RegisterAgent(Address(10, 0, 0, 3), false);
    LocalClientNotification notification;
    notification.command = "DownloadAvailable";
    notification.computerID = agent;
    EXPECT_EQ(SendLocalClientNotification(notification), 1u);
    const auto queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued.at(agent).at(0).type, kPingDownloadAvailable);

    notification.command = "NoSuchCommand";
    EXPECT_THROW(SendLocalClientNotification(notification), ExceptionPL);
}

// The gather state as the gathering code will give it: two sites, and the
// one distributed-server site version it takes as new.
class TwoSites : public GatherStateLink {
public:
    std::vector<SiteVersionLine> GetSiteVersions() override {
        return {{"http://sites.example/actionsite", 12, 0}, {"http://sites.example/haSite_3_opsite", 4, 0xBEEF}};
    }
    bool NewSiteVersionByURLCRC(std::uint32_t version, std::uint32_t checksum) override {
        return version == 4 && checksum == 77;
    }
    bool HoldsAnnouncedVersion(const AnnouncedSiteVersion& announced) override {
        asked.push_back(announced);
        return announced.version <= 12;
    }
    void AddHASiteIDs(std::uint32_t) override {}

    std::vector<AnnouncedSiteVersion> asked;
};

TEST_F(LocalNotificationsTest, GatherStateGivesSiteLinesAndAdmitsDistributedSiteVersions) {
    const std::uint64_t agent = RegisterAgent(Address(10, 0, 0, 4), false);
    LocalClientNotification notification;
    notification.command = "GatherHASite";
    notification.argument = 4;
    notification.argument2 = 77;
    // Without the gather state the announcement cannot be checked: refused.
    EXPECT_EQ(SendLocalClientNotification(notification), 0u);
    EXPECT_EQ(MakeFetchCommandsHeaders(agent, true), "");

    TwoSites sites;
    InstallGatherStateLink(&sites);
    EXPECT_EQ(SendLocalClientNotification(notification), 1u);  // sent on to other servers only
    notification.argument = 5;
    EXPECT_EQ(SendLocalClientNotification(notification), 0u);
    EXPECT_EQ(MakeFetchCommandsHeaders(agent, true),
              "x-vnt-command-hasiteversion: http://sites.example/actionsite 0 12\r\n"
              "x-vnt-command-hasiteversion: http://sites.example/haSite_3_opsite 1 48879\r\n");
    EXPECT_EQ(MakeFetchCommandsHeaders(agent, false),
              "x-vnt-command-siteversion: http://sites.example/actionsite 12\r\n"
              "x-vnt-command-siteversion: http://sites.example/haSite_3_opsite 4\r\n");
    InstallGatherStateLink(nullptr);
}

// A relay tells its agents of a site version only once its gather state
// holds it; one it does not hold yet is left to the gather the state queues
// (whose commit announces it again). A server that is no relay asks nothing.
TEST_F(LocalNotificationsTest, ARelayPassesOnOnlyTheSiteVersionsItHolds) {
    const std::uint64_t agent = RegisterAgent(Address(10, 0, 0, 5), false);
    TwoSites sites;
    InstallGatherStateLink(&sites);
    LocalClientNotification notification;
    notification.command = "GatherAction";
    notification.argument = 13;
    EXPECT_EQ(SendLocalClientNotification(notification), 2u);  // no relay: this machine's agent and the agent
    EXPECT_TRUE(sites.asked.empty());
    Queued();

    ASSERT_TRUE(
        WriteConfigurationString(2, "VNTGather", "Comm", "ParentRelayURL",
                                 ConstData("http://parent.example:52311/cgi-bin/vivazododuvo/VNTGatherMirror.exe")));
    EXPECT_EQ(SendLocalClientNotification(notification), 0u);
    EXPECT_TRUE(Queued().empty());
    notification.argument = 12;
    notification.argument1MV = 0xCAFE;
    EXPECT_EQ(SendLocalClientNotification(notification), 2u);
    EXPECT_EQ(Queued().at(agent).at(0).argument, 12u);
    notification.command = "GatherHash";
    notification.argument2 = 77;
    EXPECT_EQ(SendLocalClientNotification(notification), 2u);
    ASSERT_EQ(sites.asked.size(), 3u);
    EXPECT_TRUE(sites.asked[0].masterActionSite);
    EXPECT_FALSE(sites.asked[0].manyVersionCRC.has_value());
    EXPECT_EQ(sites.asked[1].manyVersionCRC, std::optional<std::uint32_t>(0xCAFE));
    EXPECT_FALSE(sites.asked[2].masterActionSite);
    EXPECT_EQ(sites.asked[2].urlChecksum, 77u);
    InstallGatherStateLink(nullptr);
}

}  // namespace
