/*
 * Tests the sample service from two sides: the settings as read in this process, with their
 * defaults and bounds, and the built program run in the console as a child process. Both store
 * values under a temporary installation root first and then look at what the reader made of them.
 */
#include "Tools/SampleService/SampleSettings.h"

#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Windows/Service/ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <optional>
#include "Sharewell/TestSupport/BuildPath.h"

namespace {

const std::string kSample = VNT_SAMPLE_PATH;

void SetText(const char* name, const std::string& text) {
    // ASSERT_TRUE returns from the function it stands in, so a failed write ends this helper, not
    // the test that called it.
    ASSERT_TRUE(WriteConfigurationString(1, kSampleSection, kSampleSubsection, name, ConstData(text)));
}

void SetNumber(const char* name, std::uint32_t value) {
    ASSERT_TRUE(WriteConfigurationNumber(1, kSampleSection, kSampleSubsection, name, value));
}

}  // namespace

TEST(SampleServiceSettings, DefaultsAndBounds) {
    struct Case {
        const char* what;
        // Kept as a function so that the value is written only after the loop has made the case's
        // own root.
        std::function<void()> store;
        std::uint32_t heartbeat;
    };
    const Case cases[] = {
        {"nothing stored", [] {}, 5},
        {"zero is raised", [] { SetNumber("HeartbeatSeconds", 0); }, 1},
        {"a day at most", [] { SetNumber("HeartbeatSeconds", 4294967295u); }, 86400},
        {"text where a number belongs", [] { SetText("HeartbeatSeconds", "3"); }, 5},
        {"stored value", [] { SetNumber("HeartbeatSeconds", 2); }, 2},
    };
    for (const Case& c : cases) {
        // A new root for each case keeps a stored value from reaching the next one.
        TemporaryInstallationRoot root;
        c.store();
        SampleSettings settings = SampleSettings::Read();
        EXPECT_EQ(settings.heartbeatSeconds, c.heartbeat) << c.what;
        EXPECT_EQ(settings.greeting, "Vantrel sample service") << c.what;
        EXPECT_EQ(settings.statusLogPath, "") << c.what;
    }
    TemporaryInstallationRoot root;
    SetText("Greeting", "hello");
    SetText("StatusLogPath", "/var/tmp/status.log");
    SampleSettings settings = SampleSettings::Read();
    EXPECT_EQ(settings.greeting, "hello");
    EXPECT_EQ(settings.statusLogPath, "/var/tmp/status.log");
}

TEST(SampleServiceConsole, HeartbeatsUntilInterrupted) {
    TemporaryInstallationRoot root;
    const std::string debugLog = root.Path() + "/debug.log";
    // The shortest interval allowed, so the first heartbeat is due after about a second.
    SetNumber("HeartbeatSeconds", 1);
    SetText("Greeting", "hello from the test");
    SetText("DebugOut", debugLog);
    // The "heartbeat 1" line checked below goes to the debug log, so that name has to be enabled
    // beside critical.
    SetText("EnabledLogs", "critical;debug");

    service_test::ChildProcess sample(kSample, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    ASSERT_TRUE(sample.WaitForLineContaining("Heartbeat 1: hello from the test")) << sample.Output();
    // Sent only after a heartbeat was seen, so the service is known to be in its loop.
    sample.Signal(SIGINT);
    int status = sample.Finish();
    // A process killed by the signal would fail here; the interrupt has to lead to a normal exit
    // with code 0.
    ASSERT_TRUE(WIFEXITED(status)) << sample.Output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << sample.Output();
    EXPECT_NE(sample.Output().find("LogFileStatusUpdater: Abort Requested."), std::string::npos) << sample.Output();
    // The number is left out because another heartbeat may come before the signal takes effect.
    EXPECT_NE(sample.Output().find("Stopped after "), std::string::npos) << sample.Output();

    // Read after Finish, when the child has ended and written its last line.
    const std::string log = test_support::ReadWholeFile(debugLog);
    EXPECT_NE(log.find(" -- Sample service starting: heartbeat every 1 s\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" -- heartbeat 1\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" -- Sample service stopped\r\n"), std::string::npos) << log;
}
