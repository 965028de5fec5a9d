/*
 * Checks the reserved name table in both directions, with a wrong case and an unknown name.
 */
#include "Store/Property/ReservedProperties.h"

#include <gtest/gtest.h>

TEST(ReservedProperties, NamesAreExact) {
    EXPECT_TRUE(IsReservedPropertyName("Computer Name"));
    EXPECT_FALSE(IsReservedPropertyName("computer name"));
    EXPECT_EQ(GetReservedPropertyKey("Locked"), 4);
    EXPECT_EQ(GetReservedPropertyKey("Subscribed Sites"), 16);
    EXPECT_EQ(GetReservedPropertyKey("VNT Root Server"), 17);
    EXPECT_EQ(GetReservedPropertyKey("Unknown"), 0);
    EXPECT_STREQ(GetReservedPropertyName(13), "Client Administrators");
    // The keys run from 0 to 17, so 18 is the first one out of range.
    EXPECT_EQ(GetReservedPropertyName(18), nullptr);
}
