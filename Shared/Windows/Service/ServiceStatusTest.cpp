/*
 * Compares the whole notification text, line order included, for a table of states and wait hints.
 */
#include "Windows/Service/ServiceStatus.h"

#include <gtest/gtest.h>

TEST(ServiceStatusNotification, StatesAndHints) {
    struct Case {
        std::uint32_t state;
        std::uint32_t hint;
        const char* expected;
    };
    // RUNNING is given a hint to show that it ignores it, and a pending state with hint 0 has no
    // time-out line. The largest 32-bit hint gives 4294967295000, which fits only if the product
    // is made in 64 bits.
    const Case cases[] = {
        {SERVICE_START_PENDING, 3000, "EXTEND_TIMEOUT_USEC=3000000\nSTATUS=Starting"},
        {SERVICE_START_PENDING, 0, "STATUS=Starting"},
        {SERVICE_RUNNING, 3000, "READY=1\nSTATUS=Running"},
        {SERVICE_STOP_PENDING, 30000, "STOPPING=1\nEXTEND_TIMEOUT_USEC=30000000\nSTATUS=Stopping"},
        {SERVICE_STOPPED, 0, "STOPPING=1\nSTATUS=Stopped"},
        {SERVICE_PAUSE_PENDING, 1000, "EXTEND_TIMEOUT_USEC=1000000\nSTATUS=Pausing"},
        {SERVICE_PAUSED, 0, "STATUS=Paused"},
        {SERVICE_CONTINUE_PENDING, 0, "STATUS=Continuing"},
        {4294967295u, 4294967295u, "STATUS=State 4294967295"},
        {SERVICE_STOP_PENDING, 4294967295u, "STOPPING=1\nEXTEND_TIMEOUT_USEC=4294967295000\nSTATUS=Stopping"},
    };
    for (const Case& c : cases) EXPECT_EQ(ServiceStatusNotification(c.state, c.hint), c.expected) << c.state;
}
