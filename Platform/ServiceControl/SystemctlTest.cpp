#include "Platform/ServiceControl/ServiceControlError.h"
#include "Platform/ServiceControl/Systemctl.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A stand-in control program that records its arguments, one a line, and
// exits with a chosen status.
class ServiceControlSystemctl : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        directory_ = std::string(base && *base ? base : "/tmp") + "/vnt-systemctl-XXXXXX";
        ASSERT_NE(::mkdtemp(directory_.data()), nullptr);
    }
    void TearDown() override {
        ::unsetenv("VNT_SYSTEMCTL");
        std::filesystem::remove_all(directory_);
    }
    void UseProgram(const std::string& lastLine) {
        std::string path = directory_ + "/systemctl";
        {
            std::ofstream script(path);
            script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << directory_ << "/arguments\"\n" << lastLine << "\n";
        }
        ::chmod(path.c_str(), 0755);
        ::setenv("VNT_SYSTEMCTL", path.c_str(), 1);
    }
    std::string Arguments() const {
        std::ifstream in(directory_ + "/arguments");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string directory_;
};

}  // namespace

TEST_F(ServiceControlSystemctl, StartAndStopNameTheServiceUnit) {
    UseProgram("exit 0");
    EXPECT_EQ(StartServiceUnit("VantrelSample"), 0);
    EXPECT_EQ(Arguments(), "start\nVantrelSample.service\n");
    EXPECT_EQ(StopServiceUnit("VantrelSample"), 0);
    EXPECT_EQ(Arguments(), "stop\nVantrelSample.service\n");
    EXPECT_EQ(ReloadServiceManager(), 0);
    EXPECT_EQ(Arguments(), "daemon-reload\n");
}

TEST_F(ServiceControlSystemctl, ExitStatusComesBack) {
    UseProgram("exit 5");
    EXPECT_EQ(StartServiceUnit("VantrelSample"), 5);
    UseProgram("kill -TERM $$");
    EXPECT_EQ(StopServiceUnit("VantrelSample"), 128 + 15);
}

TEST_F(ServiceControlSystemctl, FailuresAreReported) {
    ::setenv("VNT_SYSTEMCTL", (directory_ + "/missing-program").c_str(), 1);
    EXPECT_THROW(StartServiceUnit("VantrelSample"), ServiceControlError);
    UseProgram("exit 0");
    EXPECT_THROW(StartServiceUnit("bad name"), ServiceControlError);
    EXPECT_EQ(Arguments(), "");  // the program never ran
}
