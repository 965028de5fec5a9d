#pragma once
// The fixture of the fill service's tests that run the whole service: a
// server database of its own (FillTestDatabase), the service's settings in a
// private installation root pointing at it, a buffer directory and a bad
// documents directory, and helpers to look at the buffer, the log and the
// database while the service runs.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "ReportIngest/Batches/FillTestDatabase.h"
#include "ReportIngest/Service/ReportIngestSettings.h"
#include "Sharewell/Base/StringPL.h"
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
    std::size_t BufferFiles() const {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(buffer_)) ++count;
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
