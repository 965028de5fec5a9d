#include "Platform/ServiceControl/EventLog.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

TEST(ServiceControlEventLog, ConsoleCopyCarriesSourceAndText) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(pipeEnds[1], 2);
        ::close(pipeEnds[0]);
        {
            EventLogSource log("vnt-eventlog-test", true);
            log.Write(EventKind::Error, "disk full on /var");
            log.Write(EventKind::Information, "service started");
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[512];
    ssize_t got;
    while ((got = ::read(pipeEnds[0], buffer, sizeof(buffer))) > 0) output.append(buffer, static_cast<size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string tag = "vnt-eventlog-test[" + std::to_string(child) + "]";
    EXPECT_NE(output.find(tag + ": disk full on /var"), std::string::npos) << output;
    EXPECT_NE(output.find(tag + ": service started"), std::string::npos) << output;
}
