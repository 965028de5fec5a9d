#pragma once
// The fixture of the fill service's tests that run the whole service: a
// server database of its own (FillTestDatabase), the service's settings in a
// private installation root pointing at it, a buffer directory and a bad
// documents directory, and helpers to look at the buffer, the log and the
// database while the service runs.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "ReportIngest/Batches/FillTestDatabase.h"
#include "ReportIngest/Settings/ReportIngestSettings.h"
#include "Sharewell/Base/StringPL.h"
#include "Sharewell/ReportSender/HandedBackReports.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"
#include "Windows/Service/ServiceTestSupport.h"

namespace fill_service_test {

// Waits for the condition, polling, up to three minutes: long enough for the
// sanitizer build on a machine whose every core is busy; a working service
// meets it in seconds.
inline bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

// The processor time a process has used so far, user and system.
inline long long ProcessCPUMilliseconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // A process reaped already has no processor time left to spend.
    const std::size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 > text.size()) return std::numeric_limits<long long>::max();
    // The fields after the command name (which may hold blanks) in brackets.
    std::istringstream fields(text.substr(nameEnd + 2));
    std::string field;
    long long user = 0;
    long long system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) user = std::stoll(field);
        if (index == 15) {
            system = std::stoll(field);
            break;
        }
    }
    return (user + system) * 1000 / ::sysconf(_SC_CLK_TCK);
}

// Waits for the condition, polling, while the process has used less than
// the processor time given: for a wait whose work is the process's own
// (decompressing, parsing), a bound on that work rather than on the wall
// clock, which a machine whose every core is busy stretches however the
// process works. Ten minutes of the wall clock end a wait on a process that
// is stuck without working.
inline bool WaitUntilWithinWork(const std::function<bool()>& condition, pid_t pid,
                                std::chrono::milliseconds processorTime) {
    const auto backstop = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (ProcessCPUMilliseconds(pid) < processorTime.count() && std::chrono::steady_clock::now() < backstop) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

class FillServiceTest : public FillTestDatabase {
protected:
    void SetUp() override {
        FillTestDatabase::SetUp();
        if (HasFatalFailure()) return;
        root_ = std::make_unique<TemporaryInstallationRoot>();
        buffer_ = root_->Path() + "/buffer";
        std::filesystem::create_directory(buffer_);
        ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, kReportIngestDatabaseKey));
        ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, kReportIngestKey));
        SetText(kReportIngestDatabaseKey, "DSN", EnsurePrivateDatabase().dsn);
        SetText(kReportIngestDatabaseKey, "Database", role_->GetDatabase());
        SetText(kReportIngestDatabaseKey, "User", role_->GetName());
        SetText(kReportIngestDatabaseKey, "Password", role_->GetPassword());
        SetText(kReportIngestKey, "BufferDir", buffer_);
        SetText(kReportIngestKey, "BadDocumentsPath", root_->Path() + "/bad");
        SetText(kReportIngestKey, "RevocationPath", root_->Path() + "/revocation");
        SetText(kReportIngestKey, "DebugOut", root_->Path() + "/debug.log");
        SetText(kReportIngestKey, "EnabledLogs", "critical;debug");
        SetText(kReportIngestKey, "PerformanceDataPath", root_->Path() + "/performance.log");
        std::filesystem::create_directory(root_->Path() + "/bad");
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << "debug log:\n" << Log() << "\n";
        root_.reset();
        FillTestDatabase::TearDown();
    }

    void SetText(const char* key, const char* name, const std::string& value) {
        ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(key), StringPL(name), StringPL(value.c_str())));
    }
    // Entries of the buffer but for the files handed back for reuse: what
    // waits for a pass.
    std::size_t BufferFiles() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(buffer_))
            if (!IsHandedBackReportName(entry.path().filename().string())) ++count;
        return count;
    }
    std::string Log() const {
        return service_test::FileExists(root_->Path() + "/debug.log")
                   ? test_support::ReadWholeFile(root_->Path() + "/debug.log")
                   : std::string();
    }
    long long CountNow(const std::string& sql) {
        try {
            return Count(sql);
        } catch (...) {
            connection_ = role_->Connect();
            return Count(sql);
        }
    }
    void StopService(service_test::ChildProcess& service) {
        service.Signal(SIGINT);
        const int status = service.Finish();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << service.Output();
    }

    std::unique_ptr<TemporaryInstallationRoot> root_;
    std::string buffer_;
};

}  // namespace fill_service_test
