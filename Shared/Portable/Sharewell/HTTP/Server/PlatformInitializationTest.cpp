/*
 * Runs the real initialization inside the test process, then reads the signal handler and the
 * descriptor limits back from the system to compare them.
 */
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "Sharewell/HTTP/Server/PlatformInitialization.h"

TEST(ServerPlatformInitialization, InitializePlatformIgnoresBrokenPipesAndRaisesTheDescriptorLimit) {
    EXPECT_TRUE(InitializePlatform());
    struct sigaction current {};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    EXPECT_EQ(files.rlim_cur, files.rlim_max);
}
