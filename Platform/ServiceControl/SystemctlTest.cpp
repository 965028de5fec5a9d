/*
 * Puts a small shell script in the control program's place through VNT_SYSTEMCTL and checks the
 * arguments it gets and the status that comes back. UseProgram must come before the call under
 * test, and Arguments then reads what the script recorded.
 */
#include "Platform/ServiceControl/ServiceControlError.h"
#include "Platform/ServiceControl/Systemctl.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// A stand-in control program that records its arguments, one a line, and
// exits with a chosen status.
class ServiceControlSystemctl : public ::testing::Test {
protected:
    void TearDown() override { ::unsetenv("VNT_SYSTEMCTL"); }
    void UseProgram(const std::string& lastLine) {
        // The script's ">" empties the record at each run, so Arguments shows the latest run
        // alone. The given last line decides how the script ends.
        const std::string path = folder_.Write("systemctl", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" +
                                                                folder_.Path("arguments") + "\"\n" + lastLine + "\n");
        ::chmod(path.c_str(), 0755);
        ::setenv("VNT_SYSTEMCTL", path.c_str(), 1);
    }
    std::string Arguments() const { return folder_.Read("arguments"); }

    test_support::TemporaryFolder folder_{"vnt-systemctl"};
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
    // "$$" is the script's own process id: it ends by signal 15, not by an exit status, and 143 is
    // expected.
    UseProgram("kill -TERM $$");
    EXPECT_EQ(StopServiceUnit("VantrelSample"), 128 + 15);
}

TEST_F(ServiceControlSystemctl, FailuresAreReported) {
    ::setenv("VNT_SYSTEMCTL", folder_.Path("missing-program").c_str(), 1);
    EXPECT_THROW(StartServiceUnit("VantrelSample"), ServiceControlError);
    UseProgram("exit 0");
    EXPECT_THROW(StartServiceUnit("bad name"), ServiceControlError);
    // A script that had run would have left at least "start" here.
    EXPECT_EQ(Arguments(), "");  // the program never ran
}
