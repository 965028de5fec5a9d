#include "Platform/ServiceControl/DebuggerPresence.h"
#include "Platform/ServiceControl/DebuggerPresenceInternal.h"

#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(ServiceControlDebugger, TracerPidLine) {
    struct Case {
        const char* status;
        bool traced;
    };
    const Case cases[] = {
        {"Name:\tx\nTracerPid:\t0\nUid:\t0\n", false},
        {"Name:\tx\nTracerPid:\t4711\nUid:\t0\n", true},
        {"TracerPid:\t1", true},
        {"Name:\tx\nUid:\t0\n", false},
        {"", false},
        {"XTracerPid:\t12\n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(StatusShowsTracer(c.status), c.traced) << c.status;
}

TEST(ServiceControlDebugger, ATracedChildSeesItsTracer) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(2);
        ::_exit(IsDebuggerAttached() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "ptrace is not permitted here";
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(ServiceControlDebugger, AnUntracedChildSeesNone) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(IsDebuggerAttached() ? 1 : 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
