/*
 * Pins what a scheduled activity held in memory answers: the values a new record starts with,
 * typed getters and setters that work on named text options, the display texts, the parsing of ID
 * lists and the folder an activity gets below the archive root. No test shares an object with
 * another. Within a test the calls build on each other, so a setter moved up or down can change
 * what later lines expect.
 */
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "WebReports/Base/Text/DateTimeTexts.h"

namespace {

TEST(ScheduledActivity, NewRecords) {
    // The 1000 comes back as the next attempt. In the second record the fifth argument is 2000
    // instead of 0, which makes it expired from the start, and its next attempt then reads 0
    // although 1000 was given.
    const ScheduledActivity fresh("ann", ScheduledActivity::kStoredReport, "7", 1000, 0, false);
    EXPECT_EQ(fresh.GetID(), -1);
    EXPECT_EQ(fresh.GetNextAttempt(), 1000);
    EXPECT_EQ(fresh.GetScheduleInterval(), -1);
    const ScheduledActivity expired("ann", ScheduledActivity::kAlert, "", 1000, 2000, false);
    EXPECT_TRUE(expired.IsExpired());
    EXPECT_EQ(expired.GetNextAttempt(), 0);
}

TEST(ScheduledActivity, Options) {
    ScheduledActivity activity("ann", ScheduledActivity::kAction, "db/1", 0, 0, false);
    // A flag that is present with an empty text counts as true; "0" and an absent option both read
    // as false.
    activity.SetOption("Flag", "");
    EXPECT_TRUE(activity.GetBoolOption("Flag"));
    activity.SetOption("Flag", "0");
    EXPECT_FALSE(activity.GetBoolOption("Flag"));
    EXPECT_FALSE(activity.GetBoolOption("Absent"));
    // Leading digits decide the number: "5x" gives 5, and a text that starts with no digit gives 0
    // instead of an error.
    activity.SetOption("EmailOptions", "5x");
    EXPECT_EQ(activity.GetIntOption("EmailOptions"), 5);
    activity.SetOption("EmailOptions", "x");
    EXPECT_EQ(activity.GetIntOption("EmailOptions"), 0);
    activity.SetRunOnChange(true);
    // The run-on-change flag shows only while the interval is 0. With 3600 the getter answers
    // false although nobody cleared the flag.
    activity.SetScheduleInterval(0);
    EXPECT_TRUE(activity.IsRunOnChange());
    activity.SetScheduleInterval(3600);
    EXPECT_FALSE(activity.IsRunOnChange());
    // The match is exact and in lower case: "change" is mode 1, "changetrue" is mode 2, and other
    // texts, "Change" and "true" among them, fall back to 0.
    for (const auto& [text, mode] :
         {std::pair<const char*, int>{"TRUE", 0}, {"Change", 0}, {"change", 1}, {"changetrue", 2}, {"true", 0}}) {
        activity.SetOption("RunWhenRelevance", text);
        EXPECT_EQ(activity.GetRunWhenRelevance(), mode) << text;
    }
    // The loop leaves "true" in the option, so the empty text shows that mode 7 overwrites the old
    // value and does not just get ignored.
    activity.SetRunWhenRelevance(7);
    EXPECT_EQ(activity.GetOption("RunWhenRelevance"), "");
}

TEST(ScheduledActivity, Texts) {
    ScheduledActivity activity("ann", ScheduledActivity::kOverview, "", 0, 0, false);
    EXPECT_STREQ(activity.GetTypeName(), "Overview");
    EXPECT_EQ(activity.GetOptionsText(), "");
    activity.SetOutputBits(2);
    EXPECT_EQ(activity.GetOptionsText(), "Archive");
    // 7 is 1 + 2 + 4, so all three outputs are on and their names are joined in that order.
    activity.SetOutputBits(7);
    EXPECT_EQ(activity.GetOptionsText(), "Email / Archive / Custom");
    EXPECT_EQ(activity.GetOutputBits(), 7);
    // An unknown type number gives an empty text and not a null pointer, which EXPECT_STREQ would
    // tell apart.
    EXPECT_STREQ(ScheduledActivity("a", 9, "", 0, 0, false).GetTypeName(), "");
}

TEST(ScheduledActivity, IDLists) {
    struct Row {
        const char* text;
        std::vector<std::int32_t> numbers;
    };
    // A number counts only when a "-" follows it, so "3-17" loses its 17 and "12" gives nothing. A
    // piece without leading digits still yields an entry, 0, which is why "-" gives {0}.
    const Row rows[] = {
        {"3-17-", {3, 17}}, {"3-17", {3}}, {"12", {}}, {"", {}}, {"5x-", {5}}, {"x-7-", {0, 7}}, {"-", {0}},
    };
    for (const Row& row : rows) EXPECT_EQ(ParseActivityIDList(row.text), row.numbers) << row.text;
}

TEST(ScheduledActivity, NamedOptions) {
    ScheduledActivity activity("ann", ScheduledActivity::kStoredReport, "7", 0, 0, false);
    EXPECT_FALSE(activity.HasEmailOutput());
    activity.SetEmailAddress("a@example.com");
    EXPECT_TRUE(activity.HasEmailOutput());  // the address turns the e-mail output on
    EXPECT_EQ(activity.GetEmailAddress(), "a@example.com");
    activity.SetArchiveOutput(true);
    EXPECT_EQ(FormatActivityActions(activity), "Email / Archive");
    activity.SetLimitArchiveCount(3);
    EXPECT_EQ(activity.GetOption("LimitArchiveCount"), "3");
    activity.SetIncludeTrigger(false);
    EXPECT_EQ(activity.GetOption("IncludeTrigger"), "0");
    EXPECT_FALSE(activity.GetIncludeTrigger());
    EXPECT_TRUE(activity.SetOptionIfDifferent("Format", "CSV"));
    EXPECT_FALSE(activity.SetOptionIfDifferent("Format", "CSV"));
    EXPECT_FALSE(activity.SetOptionIfDifferent("Absent", ""));  // absent reads as ""
    // Comparing with an absent option must not create it as a side effect.
    EXPECT_EQ(activity.GetOptions().count("Absent"), 0u);
    EXPECT_EQ(activity.GetFormat(), "CSV");
}

TEST(ScheduledActivity, ArchiveFolderNeverClimbsAboveTheRoot) {
    ScheduledActivity activity("ann", ScheduledActivity::kOverview, "", 0, 0, false);
    const FileLocation root("/srv/archive");
    // ".." takes back the folder named before it and is dropped when there is none: "a/../b" ends
    // at "b", and "../../etc" at "etc" below the root. Pieces are joined with a backslash
    // whichever way the option writes them.
    for (const auto& [folder, location] :
         std::vector<std::pair<const char*, const char*>>{{"Weekly", "/srv/archive\\Weekly"},
                                                          {"a/./b", "/srv/archive\\a\\b"},
                                                          {"a/../b", "/srv/archive\\b"},
                                                          {"../../etc", "/srv/archive\\etc"},
                                                          {"/etc", "/srv/archive\\etc"},
                                                          {"", "/srv/archive"}}) {
        activity.SetArchiveFolder(folder);
        EXPECT_STREQ(activity.GetArchiveFolderLocation(root).GetText(), location) << folder;
    }
}

}  // namespace
