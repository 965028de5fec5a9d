// The order in which announcements of a site reach the agents' UDP queue: the
// order of their places, taken as the versions were announced, whatever order
// their jobs start in. The queue keeps a site's latest GatherHash, so the
// version left in it is the one sent last.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "RootServer/ClientRegister/ClientRegisterTestSupport.h"
#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "RootServer/ClientRegister/PingQueue.h"
#include "RootServer/ClientRegister/PingTypes.h"
#include "RootServer/Gather/SiteAnnouncement.h"

namespace {

constexpr const char* kAnnouncedSite = "http://sites.example/content";

class SiteAnnouncementOrderTest : public ::testing::Test {
protected:
    SiteAnnouncementOrderTest() {
        // A list an earlier test of the process loaded lies in its own root.
        ClientRegistrationList::ReleaseProcessList();
        PingQueue::The().Clear();
        ClientRegistrationList::The().Register(agent_, 0, false, false, clientregister_test::Address(10, 0, 0, 1), 1,
                                               false);
    }
    ~SiteAnnouncementOrderTest() override {
        JobsEnd();
        ClientRegistrationList::ReleaseProcessList();
        PingQueue::The().Clear();
    }

    // Waits, within a bound, until every place handed out so far has ended.
    static bool JobsEnd() {
        const auto ended = std::make_shared<std::promise<void>>();
        std::future<void> waited = ended->get_future();
        std::thread([ended] {
            WaitForNotificationJobs();
            ended->set_value();
        }).detach();
        return waited.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    }

    static void Announce(std::uint32_t version, NotificationTurn turn) {
        StartNotificationJob(MakeSiteAnnouncement(kAnnouncedSite, version, ManyVersion()), std::move(turn));
    }

    // The GatherHash packets queued for the agent, as (type, version).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Queued() {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const PingBatchEntry& entry : PingQueue::The().TakeBatch(1000, [](std::uint64_t) { return 1u; })) {
            if (entry.computer != agent_) continue;
            for (const QueuedPing& ping : entry.pings.ListPackets()) out.emplace_back(ping.type, ping.argument);
        }
        return out;
    }

    clientregister_test::ClientRegisterRoot root_;
    std::uint64_t agent_ = 0;
};

using QueuedPackets = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

TEST_F(SiteAnnouncementOrderTest, AJobSendsAfterTheJobsOfEarlierPlacesWhicheverStartsFirst) {
    // The gather announced version 1 and the commit version 2; the commit's
    // job starts first (the gather's thread was still writing the state).
    NotificationTurn gathered;
    NotificationTurn committed;
    Announce(2, std::move(committed));
    Announce(1, std::move(gathered));
    ASSERT_TRUE(JobsEnd());
    EXPECT_EQ(Queued(), (QueuedPackets{{kPingGatherHash, 2}}));

    // Without a place of its own, a job takes the next one.
    StartNotificationJob(MakeSiteAnnouncement(kAnnouncedSite, 3, ManyVersion()));
    ASSERT_TRUE(JobsEnd());
    EXPECT_EQ(Queued(), (QueuedPackets{{kPingGatherHash, 3}}));
}

TEST_F(SiteAnnouncementOrderTest, APlaceGivenUpLetsTheLaterJobsSend) {
    NotificationTurn first;
    std::optional<NotificationTurn> givenUp(std::in_place);
    NotificationTurn third;
    Announce(3, std::move(third));
    Announce(1, std::move(first));
    givenUp.reset();  // no job took it
    ASSERT_TRUE(JobsEnd());
    EXPECT_EQ(Queued(), (QueuedPackets{{kPingGatherHash, 3}}));

    // A place moved on is given up once, by the place it moved to.
    NotificationTurn taken;
    { NotificationTurn moved(std::move(taken)); }
    Announce(4, NotificationTurn());
    ASSERT_TRUE(JobsEnd());
    EXPECT_EQ(Queued(), (QueuedPackets{{kPingGatherHash, 4}}));
}

}  // namespace
