#include "Store/ActionPreset/ActionSettings.h"

#include <gtest/gtest.h>

#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeTestSupport.h"

namespace {

// Counts the change signals of a record.
struct SignalCounter {
    explicit SignalCounter(ActionSettings& settings) {
        connection = settings.GetChangeSignal().connect([this] { ++count; });
    }
    int count = 0;
    ScopedSignalConnection connection;
};

}  // namespace

TEST(ActionSettings, NewRecordHoldsTheDefaults) {
    const ActionSettings settings;
    EXPECT_TRUE(settings.GetHasEndTime());
    EXPECT_EQ(settings.GetEndDateTimeOffset(), TimeInterval::Days(2));
    EXPECT_TRUE(settings.GetHasReapplyLimit());
    EXPECT_EQ(settings.GetReapplyLimit(), 3u);
    EXPECT_TRUE(settings.GetContinueOnErrors());
    EXPECT_EQ(settings.GetDayOfWeekConstraint(), (DayOfWeekSet{0, 6}));
    EXPECT_FALSE(settings.GetHasDayOfWeekConstraint());
    EXPECT_EQ(settings.GetStartTime(), (TimeOfDay{1, 0, 0}));
    EXPECT_EQ(settings.GetEndTime(), (TimeOfDay{2, 59, 0}));
    EXPECT_EQ(settings.GetDeadlineInterval(), 14u);
    EXPECT_EQ(settings.GetRetryWaitInterval(), 8u);
    EXPECT_EQ(settings.GetUIGroupConstraints().size(), 3u);
    EXPECT_EQ(settings.GetUIGroupConstraints()[2].Name, "Administrators");
    EXPECT_EQ(settings.GetPostActionText(),
              "Your system administrator is requesting that you restart your computer.  Please save any unsaved "
              "work and press 'Restart Now' to restart your computer.");
    EXPECT_FALSE(settings.GetLocks().has_value());
    EXPECT_FALSE(settings.GetPreActionTimeoutInterval().has_value());
}

TEST(ActionSettings, IntervalChoicesFallBackToOneMinute) {
    EXPECT_EQ(IntervalChoiceToDuration(0), TimeInterval::Microseconds(60000000));
    EXPECT_EQ(IntervalChoiceToDuration(static_cast<IntervalChoice>(-1)), TimeInterval::Minutes(1));
    EXPECT_EQ(IntervalChoiceToDuration(21), TimeInterval::Minutes(1));
    EXPECT_EQ(IntervalChoiceToDuration(20), TimeInterval::Days(30));
    EXPECT_EQ(DurationToIntervalChoice(TimeInterval::Seconds(90)), 0u);
    EXPECT_EQ(DurationToIntervalChoice(TimeInterval::Hours(1)), 8u);
    EXPECT_EQ(IntervalChoiceFromName("1 Day"), 0u);
    EXPECT_EQ(IntervalChoiceFromName("1 day"), 14u);
    EXPECT_EQ(IntervalChoiceFromName("30 days"), 20u);
}

TEST(ActionSettings, EnumerationTextsAreExactAndRefuseOthers) {
    EXPECT_STREQ(PostActionBehaviorToText(PostActionBehavior::Shutdown), "Shutdown");
    EXPECT_EQ(ActiveUserTypeFromText("UsersOfGroups"), ActiveUserType::UsersOfGroups);
    EXPECT_THROW(ActiveUserTypeFromText("usersofgroups"), UnknownActiveUserType);
    EXPECT_THROW(ActionDeadlineBehaviorToText(static_cast<ActionDeadlineBehavior>(2)), UnknownActionDeadlineBehavior);
    EXPECT_THROW(RetryWaitBehaviorFromText(""), UnknownRetryWaitBehavior);
    EXPECT_EQ(DayOfWeekFromName("Wed"), 3u);
    EXPECT_EQ(DayOfWeekFromName("wed"), 0u);
}

TEST(ActionSettings, SettersFireOnlyOnChangeAndDefaultsFireOnce) {
    ActionSettings settings;
    SignalCounter counter(settings);
    settings.SetReapplyLimit(3);
    settings.SetActionUITitle(ActionSettingsDefaults::kActionUITitle);
    settings.SetPreActionTimeoutInterval(std::nullopt);
    settings.SetTimeRange(TimeOfDay{1, 0, 0}, TimeOfDay{2, 59, 0});
    EXPECT_EQ(counter.count, 0);
    settings.SetReapplyLimit(4);
    settings.SetPreActionTimeoutInterval(7);
    settings.SetPreActionTimeoutInterval(7);
    settings.SetDayOfWeekConstraint({1});
    settings.SetTimeRange(TimeOfDay{1, 0, 0}, TimeOfDay{3, 0, 0});
    EXPECT_EQ(counter.count, 4);
    settings.SetDefaults();
    EXPECT_EQ(counter.count, 5);
    settings.SetDefaults();
    EXPECT_EQ(counter.count, 6);
    EXPECT_EQ(settings.GetReapplyLimit(), 3u);
    EXPECT_EQ(settings.GetPreActionTimeoutInterval(), std::optional<IntervalChoice>(7));  // not a defaulted member
}

TEST(ActionSettings, CopyHasItsOwnSignalAndLocks) {
    ActionSettings original;
    original.MutableLocks() = ActionSettingsLocks();
    original.MutableLocks()->RetryCount = true;
    SignalCounter counter(original);
    ActionSettings copy(original);
    copy.SetRetryCount(9);
    copy.MutableLocks()->RetryCount = false;
    EXPECT_EQ(counter.count, 0);
    EXPECT_EQ(original.GetRetryCount(), 3u);
    EXPECT_TRUE(original.GetLocks()->RetryCount);
}

TEST(ActionSettings, LegacyDeadlinesBecomeDeadlineSettings) {
    ActionSettings settings;
    settings.SetPreActionPostponementInterval(5);
    settings.SetPreActionTimeoutInterval(7);
    settings.NormalizeLegacyDeadlines();
    EXPECT_EQ(settings.GetDeadlineBehavior(), ActionDeadlineBehavior::RunAutomatically);
    EXPECT_EQ(settings.GetDeadlineInterval(), 5u);
    EXPECT_EQ(settings.GetPostActionDeadlineBehavior(), ActionDeadlineBehavior::ForceToRun);
    EXPECT_EQ(settings.GetPostActionDeadlineInterval(), 0u);

    ActionSettings none;
    none.NormalizeLegacyDeadlines();
    EXPECT_EQ(none.GetDeadlineBehavior(), ActionDeadlineBehavior::ForceToRun);
    EXPECT_EQ(none.GetDeadlineInterval(), 0u);
    EXPECT_EQ(none.GetDeadlineType(), PreActionDeadlineType::Interval);

    ActionSettings timeoutOnly;
    timeoutOnly.SetPostActionTimeoutInterval(11);
    timeoutOnly.NormalizeLegacyDeadlines();
    EXPECT_EQ(timeoutOnly.GetPostActionDeadlineBehavior(), ActionDeadlineBehavior::RunAutomatically);
    EXPECT_EQ(timeoutOnly.GetPostActionDeadlineInterval(), 11u);
}

TEST(ActionSettings, OffsetRoundTripsAtTheLocalOffset) {
    ActionSettings settings;
    const ZonedTime start = ZonedTime::FromInstant(GetCurrentInstant() + TimeInterval::Hours(30), GetLocalUTCOffset());
    settings.SetStartDateTime(start);
    const ZonedTime back = settings.GetTimeFromOffset(settings.GetStartDateTimeOffset());
    EXPECT_TRUE(back.Equals(start));
    EXPECT_EQ(back, start);
}

TEST(ActionSettings, OffsetsAreTrueDifferencesWhateverTheZonesOfTheTimes) {
    // The same instants written at different offsets give the same offset.
    ActionSettings settings(At(2026, 3, 1, 10, 0, 0, 0));
    settings.SetEndDateTime(At(2026, 3, 3, 10, 0, 0, 0));
    EXPECT_EQ(settings.GetEndDateTimeOffset(), TimeInterval::Days(2));
    settings.SetEndDateTime(At(2026, 3, 3, 12, 0, 0, 7200));
    EXPECT_EQ(settings.GetEndDateTimeOffset(), TimeInterval::Days(2));

    ActionSettings shifted(At(2026, 3, 1, 5, 0, 0, -5 * 3600));  // the same base instant
    shifted.SetEndDateTime(At(2026, 3, 3, 10, 0, 0, 0));
    EXPECT_EQ(shifted.GetEndDateTimeOffset(), TimeInterval::Days(2));
    EXPECT_EQ(Instant::FromZonedTime(shifted.GetTimeFromOffset(shifted.GetEndDateTimeOffset())),
              Instant::FromZonedTime(At(2026, 3, 3, 10, 0, 0, 0)));
}

TEST(ActionSettings, HeapUsageCountsTextsAndConstraints) {
    ActionSettings settings;
    const std::uint32_t base = settings.EstimateHeapUsage();
    settings.SetWhoseValue("0123456789");
    EXPECT_EQ(settings.EstimateHeapUsage(), base + 10);
}
