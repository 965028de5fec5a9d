#include "Windows/Log/RegistryControlledLogWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/Time/TimeText.h"
#include "Windows/Registry/Registry.h"

namespace {

constexpr const char* kKey = "Software\\Vantrel\\LogWriterTest";
const std::string kTime = "Mon, 05 Jan 2026 14:04:05 +0100";

class WindowsLogRegistryWriterTest : public ::testing::Test {
protected:
    TemporaryInstallationRoot root_;
    test_support::TemporaryFolder directory_;
    const std::string logPath_ = directory_.Path("service.log");

    std::unique_ptr<RegistryControlledLogWriter> MakeWriter(bool threadIds) {
        auto writer =
            std::make_unique<RegistryControlledLogWriter>(HKEY_LOCAL_MACHINE, kKey, "LogPath", "LogOn", "EnabledLogs",
                                                          threadIds, std::vector<std::string>{"critical", "memory"});
        writer->SetTimeSource([] { return FormatInstant(Instant(1767618245000000), 3600); });
        return writer;
    }

    // Sets the three values; nullopt deletes one.
    void Configure(std::optional<std::string> path, std::optional<std::uint32_t> on, std::optional<std::string> list) {
        ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, kKey));
        auto setText = [](const char* name, const std::optional<std::string>& text) {
            if (text)
                ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kKey, name, StringPL(*text)));
            else
                DeleteRegistryValue(HKEY_LOCAL_MACHINE, kKey, name);
        };
        setText("LogPath", path);
        setText("EnabledLogs", list);
        if (on)
            ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kKey, "LogOn", *on));
        else
            DeleteRegistryValue(HKEY_LOCAL_MACHINE, kKey, "LogOn");
    }
};

// Waits (generously) for the watch thread to pick a change up.
template <typename Condition>
bool Eventually(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

TEST_F(WindowsLogRegistryWriterTest, LinesAreTimeThreadIdAndTextEndedByCRLF) {
    Configure(logPath_, std::nullopt, std::nullopt);
    std::string threadId = std::to_string(::gettid());
    {
        LogWriterRegistration registration(MakeWriter(true));
        LogStream("critical") << "boom " << 7;
        LogStream("debug") << "not in the default set";
    }
    {
        LogWriterRegistration registration(MakeWriter(false));
        LogStream("memory") << "no thread id";
    }
    EXPECT_EQ(test_support::ReadWholeFile(logPath_),
              kTime + " -- " + threadId + " -- boom 7\r\n" + kTime + " -- no thread id\r\n");
    // The file the writer started is its owner's alone.
    struct stat status {};
    ASSERT_EQ(::stat(logPath_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(WindowsLogRegistryWriterTest, PathSwitchAndListDecideWhichLogsAreWritten) {
    struct Case {
        std::optional<std::string> path;
        std::optional<std::uint32_t> on;
        std::optional<std::string> list;
        const char* log;
        bool enabled;
    };
    const std::string path = logPath_;
    const Case cases[] = {
        {std::nullopt, 1, "critical", "critical", false},  // no path: off whatever the rest says
        {"", 1, std::nullopt, "critical", false},
        {path, std::nullopt, std::nullopt, "critical", true},  // switch absent: on
        {path, std::nullopt, std::nullopt, "debug", false},    // not in the default set
        {path, 0, std::nullopt, "critical", false},
        {path, 1, std::nullopt, "memory", true},
        {path, 1, "debug;store_usage", "debug", true},
        {path, 1, "debug;store_usage", "store_usage", true},
        {path, 1, "debug;store_usage", "critical", false},  // a list replaces the default set
        {path, 1, "", "critical", true},                    // an empty list: the default set
        {path, 1, ";;", "critical", true},
        {path, 1, "debug;", "debug", true},
        {path, 1, "debug;", "critical", false},
        {path, 1, "Debug", "debug", false},
    };
    auto writer = MakeWriter(false);
    for (const Case& c : cases) {
        Configure(c.path, c.on, c.list);
        writer->Reread();
        EXPECT_EQ(writer->IsEnabled(c.log), c.enabled)
            << (c.path ? *c.path : "(no path)") << " on=" << (c.on ? std::to_string(*c.on) : "(absent)")
            << " list=" << (c.list ? *c.list : "(absent)") << " log=" << c.log;
    }
}

TEST_F(WindowsLogRegistryWriterTest, ChangesOfTheKeyAreWatched) {
    auto writer = MakeWriter(false);  // the key does not exist yet
    EXPECT_FALSE(writer->IsEnabled("critical"));
    Configure(logPath_, std::nullopt, std::nullopt);
    EXPECT_TRUE(Eventually([&] { return writer->IsEnabled("critical"); }));
    Configure(logPath_, 0, std::nullopt);
    EXPECT_TRUE(Eventually([&] { return !writer->IsEnabled("critical"); }));
    Configure(logPath_, 1, "debug");
    EXPECT_TRUE(Eventually([&] { return writer->IsEnabled("debug"); }));
    EXPECT_FALSE(writer->IsEnabled("critical"));
}

TEST_F(WindowsLogRegistryWriterTest, LinesQueuedWhileLoggingIsSwitchedOffAreDropped) {
    Configure(logPath_, std::nullopt, std::nullopt);
    auto writer = MakeWriter(false);
    Configure(logPath_, 0, std::nullopt);
    writer->Reread();
    EXPECT_NO_THROW(writer->WriteLines({"queued before the switch\r\n"}));
    EXPECT_EQ(test_support::ReadWholeFile(logPath_), "");
}
