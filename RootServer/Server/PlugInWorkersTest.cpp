// The long-lived work that plug-ins start with the service: the client
// register's notification worker and the gather service.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "RootServer/Server/ClientRegisterPlugIn.h"
#include "RootServer/Server/GatherPlugIns.h"
#include "RootServer/Server/RootServerHandlers.h"
#include "RootServer/Service/ServiceStopFlag.h"
#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"

namespace {

class HandlerTableReset {
public:
    ~HandlerTableReset() {
        GetRootServerHandlers() = RootServerHandlers();
        ClearServiceStoppingForTests();
    }
};

}  // namespace

TEST(ClientRegisterWorker, RunsPassesUntilStoppedOrTheServiceStops) {
    HandlerTableReset reset;
    std::atomic<int> passes{0};
    GetRootServerHandlers().clientNotificationPass = [&passes] {
        ++passes;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    {
        ClientRegisterPlugIn plugIn;
        EXPECT_FALSE(plugIn.IsStopped());
        plugIn.Start();
        EXPECT_TRUE(http_test::WaitFor([&] { return passes >= 3; }));
        plugIn.Stop();
        EXPECT_TRUE(http_test::WaitFor([&] { return plugIn.IsStopped(); }));
    }
    {
        ClientRegisterPlugIn plugIn;
        plugIn.Start();
        SetServiceStopping();
        EXPECT_TRUE(http_test::WaitFor([&] { return plugIn.IsStopped(); }));
    }
}

TEST(ClientRegisterWorker, AFailingPassPausesAndAStopEndsThePause) {
    HandlerTableReset reset;
    std::atomic<int> passes{0};
    GetRootServerHandlers().clientNotificationPass = [&passes] {
        ++passes;
        throw std::runtime_error("no network");
    };
    ClientRegisterPlugIn plugIn;
    plugIn.Start();
    EXPECT_TRUE(http_test::WaitFor([&] { return passes >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(passes, 1);  // pausing, up to ten seconds
    plugIn.Stop();
    EXPECT_TRUE(http_test::WaitFor([&] { return plugIn.IsStopped(); }, std::chrono::seconds(5)));
}

TEST(ClientRegisterWorker, WithoutClientNotificationThereIsNoWorker) {
    HandlerTableReset reset;
    ClientRegisterPlugIn plugIn;
    plugIn.Start();
    EXPECT_TRUE(plugIn.IsStopped());
}

TEST(GatherService, StartsWithTheGatherMirrorPlugIn) {
    HandlerTableReset reset;
    std::atomic<bool> loaded{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> stopped{false};
    RootServerHandlers& handlers = GetRootServerHandlers();
    handlers.loadGatherState = [&] { loaded = true; };
    handlers.runGatherService = [&] {
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopped = true;
    };
    handlers.stopGatherService = [&] { stop = true; };
    handlers.isGatherServiceStopped = [&] { return stopped.load(); };

    VNTGatherMirrorPlugIn plugIn;
    plugIn.Start();
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(plugIn.IsStopped());
    plugIn.Stop();
    EXPECT_TRUE(http_test::WaitFor([&] { return plugIn.IsStopped(); }));

    // Without a gather service the plug-in counts as stopped.
    GetRootServerHandlers() = RootServerHandlers();
    VNTGatherMirrorPlugIn bare;
    bare.Start();
    EXPECT_TRUE(bare.IsStopped());
}
