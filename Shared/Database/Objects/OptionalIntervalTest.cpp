/*
 * Tests the delay field on objects built in memory: absent, repeated, written and invalid.
 */
#include "Database/Objects/OptionalInterval.h"

#include <gtest/gtest.h>

#include "Database/Objects/OptionalIntervalInternal.h"
#include "Sharewell/Time/TimeErrors.h"

namespace {

DatabaseObject Object() { return DatabaseObject(CPropertiesRow::MakeSiteObjectRow("ActionSite", 9, false)); }

TEST(OptionalIntervalTest, NoDelayRowGivesNoValue) {
    DatabaseObject object = Object();
    // The lower-case name shows that the match is case-sensitive.
    object.SetFieldText("delay", "00:05:00");
    const OptionalInterval delay = ReadDelayField(object);
    EXPECT_FALSE(delay.HasValue());
    EXPECT_EQ(delay.GetValue(), TimeInterval());
}

TEST(OptionalIntervalTest, TheLastDelayRowWins) {
    DatabaseObject object = Object();
    // Two rows of one name are added directly, since setting the field's text by name is not meant
    // to build duplicates.
    object.AddField("Delay", 0, "00:05:00");
    object.AddField("Delay", 3, "1 day");
    const OptionalInterval delay = ReadDelayField(object);
    ASSERT_TRUE(delay.HasValue());
    // One day is 24 * 3600 = 86400 seconds, so the first row's five minutes were replaced.
    EXPECT_EQ(delay.GetValue(), TimeInterval::Seconds(86400));
}

TEST(OptionalIntervalTest, WritingReadsBackAndAbsentValuesWriteNothing) {
    DatabaseObject object = Object();
    WriteDelayField(OptionalInterval(), object);
    EXPECT_TRUE(object.Fields.empty());
    WriteDelayField(OptionalInterval(TimeInterval::Seconds(86400)), object);
    EXPECT_EQ(ReadDelayField(object), OptionalInterval(TimeInterval::Seconds(86400)));
    // Replaces the valid text written above, so the next read meets only a text that is no
    // interval.
    object.SetFieldText("Delay", "soon");
    EXPECT_THROW(ReadDelayField(object), InvalidTimeInterval);
}

}  // namespace
