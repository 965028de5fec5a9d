// The long-lived work that plug-ins start with the service: the client
// register's notification worker and the gather service.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "RootServer/PlugIn/StandInSubsystems.h"
#include "RootServer/Server/ClientRegisterPlugIn.h"
#include "RootServer/Server/GatherPlugIns.h"
#include "RootServer/StopFlag/ServiceStopFlagInternal.h"
#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"

using rootserver_test::InstallStandIn;
using rootserver_test::StandInGathering;
using rootserver_test::StandInRegistration;

namespace {

class ServiceStopReset {
public:
    ~ServiceStopReset() { ClearServiceStoppingForTests(); }
};

}  // namespace

TEST(ClientRegisterWorker, RunsPassesUntilStoppedOrTheServiceStops) {
    ServiceStopReset reset;
    RootServerSubsystems subsystems;
    std::atomic<int> passes{0};
    InstallStandIn<StandInRegistration>(subsystems.clientRegistration).notificationPass = [&passes] {
        ++passes;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    {
        ClientRegisterPlugIn plugIn(subsystems);
        EXPECT_FALSE(plugIn.IsStopped());
        plugIn.Start();
        EXPECT_TRUE(http_test::WaitFor([&] { return passes >= 3; }));
        plugIn.Stop();
        EXPECT_TRUE(http_test::WaitFor([&] { return plugIn.IsStopped(); }));
    }
    {
        ClientRegisterPlugIn plugIn(subsystems);
        plugIn.Start();
        SetServiceStopping();
        EXPECT_TRUE(http_test::WaitFor([&] { return plugIn.IsStopped(); }));
    }
}

TEST(ClientRegisterWorker, AFailingPassPausesAndAStopEndsThePause) {
    ServiceStopReset reset;
    RootServerSubsystems subsystems;
    std::atomic<int> passes{0};
    InstallStandIn<StandInRegistration>(subsystems.clientRegistration).notificationPass = [&passes] {
        ++passes;
        throw std::runtime_error("no network");
    };
    ClientRegisterPlugIn plugIn(subsystems);
    plugIn.Start();
    EXPECT_TRUE(http_test::WaitFor([&] { return passes >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(passes, 1);  // pausing, up to ten seconds
    plugIn.Stop();
    EXPECT_TRUE(http_test::WaitFor([&] { return plugIn.IsStopped(); }, std::chrono::seconds(5)));
}

TEST(ClientRegisterWorker, WithoutClientNotificationThereIsNoWorker) {
    ServiceStopReset reset;
    const RootServerSubsystems subsystems;  // no client registration in this server
    ClientRegisterPlugIn plugIn(subsystems);
    plugIn.Start();
    EXPECT_TRUE(plugIn.IsStopped());
}

TEST(GatherService, StartsWithTheGatherMirrorPlugIn) {
    ServiceStopReset reset;
    std::atomic<bool> loaded{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> stopped{false};
    RootServerSubsystems subsystems;
    std::thread service;
    auto& gathering = InstallStandIn<StandInGathering>(subsystems.siteGathering);
    gathering.start = [&] {
        loaded = true;
        service = std::thread([&] {
            while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stopped = true;
        });
    };
    gathering.stop = [&] { stop = true; };
    gathering.isStopped = [&] { return stopped.load(); };

    VNTGatherMirrorPlugIn plugIn(subsystems);
    plugIn.Start();
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(plugIn.IsStopped());
    plugIn.Stop();
    EXPECT_TRUE(http_test::WaitFor([&] { return plugIn.IsStopped(); }));
    service.join();

    // Without a gather service the plug-in counts as stopped.
    const RootServerSubsystems none;
    VNTGatherMirrorPlugIn bare(none);
    bare.Start();
    EXPECT_TRUE(bare.IsStopped());
}
