/*
 * Runs the store against a test database and checks both its answers and the rows it leaves. Much
 * of the checking is done through a second store on the same database: it has a map of its own, so
 * what it returns was read from the tables and not remembered. Relevance conditions go to
 * TestEvaluator, whose result the tests set through two globals. Times are laid out around the
 * current time, because the store asks the clock itself.
 */
#include "WebReports/Data/Db/VNTReporting/ScheduledActivityStore.h"

#include <gtest/gtest.h>

#include <set>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"

namespace {

// Globals because the evaluator is a plain function pointer and cannot carry state. They outlive a
// single test, so each test that evaluates a condition sets the answers it needs.
std::vector<std::string> evaluatorAnswers;
bool evaluatorSucceeds = true;

bool TestEvaluator(WebReportsDataContext&, const std::string&, std::vector<std::string>& answers) {
    answers = evaluatorAnswers;
    return evaluatorSucceeds;
}

class ScheduledActivityStoreTest : public ReportingDatabaseTest {
protected:
    // The evaluator is installed for the whole process, so TearDown takes it out again and no
    // later test finds it by accident.
    void SetUp() override { SetActivityRelevanceEvaluator(TestEvaluator); }
    void TearDown() override { SetActivityRelevanceEvaluator(nullptr); }
    // The quotes in the user name and the report identifier check that texts reach the database as
    // parameters. The start time also serves as the first attempt, which several tests rely on by
    // not setting one.
    ScheduledActivity Activity(std::int32_t start, std::int32_t end = 0) {
        return ScheduledActivity("o'hara", ScheduledActivity::kStoredReport, "it's/7", start, end, false);
    }

    TemporaryInstallationRoot root_;
    NoSessionsGlobalState global_;
    WebReportsDataContext context_{global_, &database_};
    ScheduledActivityStore store_{database_};
};

TEST_F(ScheduledActivityStoreTest, ActivitiesAreStoredWithTheirOptionsAndNeverRenumbered) {
    ScheduledActivity first = Activity(1000);
    first.SetOption("EmailSubject", "Ann's report");
    first.SetOutputBits(3);
    store_.AddActivity(first);
    EXPECT_EQ(first.GetID(), 1);
    ScheduledActivity second = Activity(2000);
    store_.AddActivity(second);
    EXPECT_EQ(second.GetID(), 2);
    // No activity has number 99; deleting it along with 2 must not fail.
    store_.DeleteActivities({2, 99});
    ScheduledActivity third = Activity(3000);
    store_.AddActivity(third);
    EXPECT_EQ(third.GetID(), 3);  // the deleted number is not given again

    // Loads on its first call below, after the changes above, and so sees just what was stored.
    ScheduledActivityStore reloaded(database_);
    const ScheduledActivity read = reloaded.GetActivity(1);
    EXPECT_EQ(read.GetUsername(), "o'hara");
    EXPECT_EQ(read.GetTypeParameters(), "it's/7");
    EXPECT_EQ(read.GetOption("EmailSubject"), "Ann's report");
    EXPECT_EQ(read.GetOutputBits(), 3);
    EXPECT_THROW(reloaded.GetActivity(2), NoSuchScheduledActivity);
    EXPECT_EQ(reloaded.EnumerateActivities("o'hara", true).size(), 2u);
    // User names are told apart by case.
    EXPECT_EQ(reloaded.EnumerateActivities("O'HARA", true).size(), 0u);

    ScheduledActivity changed = read;
    changed.SetOption("EmailSubject", "changed");
    reloaded.UpdateActivity(changed);
    // A third store is needed here, since `reloaded` would answer from its own map.
    EXPECT_EQ(ScheduledActivityStore(database_).GetActivity(1).GetOption("EmailSubject"), "changed");
    ScheduledActivity missing = Activity(1);
    missing.SetID(77);
    EXPECT_THROW(reloaded.UpdateActivity(missing), ExceptionPL);

    reloaded.SetActivitiesDisabled(true, {1, 55});
    EXPECT_TRUE(ScheduledActivityStore(database_).GetActivity(1).IsDisabled());
    // Activities 1 and 3 share this report. The first is already disabled, so number 3 shows the
    // effect.
    reloaded.DisableActivitiesOfStoredReport("it's/7");
    EXPECT_TRUE(ScheduledActivityStore(database_).GetActivity(3).IsDisabled());
}

TEST_F(ScheduledActivityStoreTest, TimedAttemptsAdvance) {
    const std::int32_t now = static_cast<std::int32_t>(CurrentTimeInSeconds());
    // At 145 seconds late with an interval of 60, three steps are needed, which puts the next
    // attempt at about now + 35. That leaves room for a slow test run before it could come due
    // again.
    ScheduledActivity activity = Activity(now - 145);
    activity.SetScheduleInterval(60);
    activity.SetNextAttempt(now - 145);
    store_.AddActivity(activity);
    EXPECT_EQ(store_.GetNextDueTime().GetMicroseconds(), std::int64_t{now - 145} * 1000000);
    EXPECT_TRUE(store_.IsActivityDue(context_, false, activity.GetID()));
    const std::int32_t next = store_.GetActivity(activity.GetID()).GetNextAttempt();
    EXPECT_GE(next, now);
    // The new attempt stays on the grid of the old one and does not restart from the time of the
    // call.
    EXPECT_EQ((next - (now - 145)) % 60, 0);
    // The refresh is reported as true and changes nothing, because a timed attempt is pending.
    EXPECT_FALSE(store_.IsActivityDue(context_, true, activity.GetID()));  // not due again yet
    EXPECT_EQ(ScheduledActivityStore(database_).GetActivity(activity.GetID()).GetNextAttempt(), next);

    ScheduledActivity once = Activity(now - 10);  // no interval: runs once
    store_.AddActivity(once);
    EXPECT_TRUE(store_.IsActivityDue(context_, false, once.GetID()));
    EXPECT_EQ(store_.GetActivity(once.GetID()).GetNextAttempt(), 0);

    ScheduledActivity onRefresh = Activity(0);
    // Without a timed attempt the refresh alone decides.
    onRefresh.SetNextAttempt(0);
    onRefresh.SetRunOnChange(true);
    store_.AddActivity(onRefresh);
    EXPECT_FALSE(store_.IsActivityDue(context_, false, onRefresh.GetID()));
    EXPECT_TRUE(store_.IsActivityDue(context_, true, onRefresh.GetID()));
}

// A repeating activity whose next time would pass its end runs its last
// time and then has no next attempt; one whose end has passed is expired
// before it is asked about, in memory and in the database.
TEST_F(ScheduledActivityStoreTest, TheEndTimeCutsTheScheduleAndPassedActivitiesExpire) {
    const std::int32_t now = static_cast<std::int32_t>(CurrentTimeInSeconds());
    const auto add = [&](std::int32_t nextAttempt, std::int32_t end) {
        ScheduledActivity activity = Activity(nextAttempt, end);
        activity.SetScheduleInterval(3600);
        activity.SetNextAttempt(nextAttempt);
        store_.AddActivity(activity);
        return activity.GetID();
    };
    // One step of 3600 from now - 1800 leads to now + 1800. That is later than this end, so the
    // attempt becomes 0 after the run.
    const std::int32_t lastRun = add(now - 1800, now + 1200);  // the next time, now + 1800, is past the end
    const std::int32_t goesOn = add(now - 1800, now + 3600);   // the next time is before the end
    const std::int32_t ended = add(now + 600, now - 10);       // ended while its next time waits
    const std::int32_t never = add(now - 1800, 0);             // no end

    store_.ClearEndedActivities();
    EXPECT_EQ(store_.GetActivity(ended).GetNextAttempt(), 0);
    // Reads the row directly, past any store, to show that the change reached the table as well as
    // the map.
    const auto storedNextAttempt = [&](std::int32_t id) {
        return fixture_.QueryText("select NextAttempt from SCHEDULED_ACTIVITY where ScheduledID = " +
                                  std::to_string(id));
    };
    EXPECT_EQ(storedNextAttempt(ended), "0");
    EXPECT_EQ(storedNextAttempt(lastRun), std::to_string(now - 1800)) << "not yet ended";
    std::set<std::int32_t> active;
    store_.GetActiveActivityIDs(active);
    // The ended activity is missing here although it was never disabled.
    EXPECT_EQ(active, (std::set<std::int32_t>{lastRun, goesOn, never}));
    EXPECT_EQ(store_.GetNextDueTime().GetMicroseconds(), std::int64_t{now - 1800} * 1000000)
        << "the expired activity's time no longer counts";

    EXPECT_TRUE(store_.IsActivityDue(context_, false, lastRun));
    EXPECT_EQ(store_.GetActivity(lastRun).GetNextAttempt(), 0);
    EXPECT_EQ(storedNextAttempt(lastRun), "0");
    EXPECT_FALSE(store_.IsActivityDue(context_, false, lastRun)) << "never due again";
    EXPECT_TRUE(store_.IsActivityDue(context_, false, goesOn));
    // An exact comparison is possible because the attempt is counted from the old one; a few
    // seconds passing during the test do not shift it.
    EXPECT_EQ(store_.GetActivity(goesOn).GetNextAttempt(), now + 1800);
    EXPECT_TRUE(store_.IsActivityDue(context_, false, never));
    EXPECT_EQ(store_.GetActivity(never).GetNextAttempt(), now + 1800);
}

TEST_F(ScheduledActivityStoreTest, RelevanceConditions) {
    ScheduledActivity activity = Activity(0);
    activity.SetNextAttempt(0);
    activity.SetRunOnChange(true);
    activity.SetBoolOption("RelevanceOn", true);
    activity.SetOption("Relevance", "exists true");
    // Setting 2 asks for both: the answers have changed and are now a single true.
    activity.SetRunWhenRelevance(2);
    store_.AddActivity(activity);
    // There are no last answers yet, so this counts as a change, and the capitals do not matter
    // for being true.
    evaluatorAnswers = {"TRUE"};
    EXPECT_TRUE(store_.IsActivityDue(context_, true, activity.GetID()));
    EXPECT_FALSE(store_.IsActivityDue(context_, true, activity.GetID()));  // unchanged answers
    EXPECT_EQ(fixture_.QueryText("select LastAnswers from SCHEDULED_ACTIVITY_RELEVANCE_ANSWERS"), "TRUE\n");
    // Not due, but changed, so the new answers must be stored. They appear in the order of the
    // set, with the slash encoded and the space kept.
    evaluatorAnswers = {"a b", "x/y"};
    EXPECT_FALSE(store_.IsActivityDue(context_, true, activity.GetID()));  // changed, but no single true
    EXPECT_EQ(fixture_.QueryText("select LastAnswers from SCHEDULED_ACTIVITY_RELEVANCE_ANSWERS"), "a b\nx%2fy\n");
    EXPECT_EQ(ScheduledActivityStore(database_).GetActivity(activity.GetID()).GetLastAnswers(),
              (std::set<std::string>{"a b", "x/y"}));
    evaluatorSucceeds = false;
    EXPECT_FALSE(store_.IsActivityDue(context_, true, activity.GetID()));
    // Put back because the global would make evaluations fail in the tests that follow.
    evaluatorSucceeds = true;
    // The text after the last line break is not a complete answer and is dropped.
    EXPECT_EQ(ScheduledActivityStore::ParseAnswers("a\nb\nleft over"), (std::set<std::string>{"a", "b"}));
}

TEST_F(ScheduledActivityStoreTest, ATimedAttemptIsTakenOnceAcrossStoresOfOneDatabase) {
    // Two servers on one reporting database (or a store that read the row
    // before another took the attempt): only the first runs it.
    const std::int32_t now = static_cast<std::int32_t>(CurrentTimeInSeconds());
    ScheduledActivity activity = Activity(now - 100);
    activity.SetScheduleInterval(3600);
    store_.AddActivity(activity);
    ScheduledActivityStore other(database_);
    // This call is what makes `other` load. Without it the store would first read the row after
    // the attempt was taken, and the lost race would not be tested.
    EXPECT_EQ(other.GetActivity(activity.GetID()).GetNextAttempt(), now - 100);  // both have read the row
    EXPECT_TRUE(store_.IsActivityDue(context_, false, activity.GetID()));
    // `other` still believes the attempt is due, but its conditional update finds the row already
    // moved and changes nothing.
    EXPECT_FALSE(other.IsActivityDue(context_, false, activity.GetID()));
    // The other store now holds the attempt the first one recorded.
    EXPECT_EQ(other.GetActivity(activity.GetID()).GetNextAttempt(), now - 100 + 3600);
    // Now refused from memory alone, since the attempt it took over lies in the future.
    EXPECT_FALSE(other.IsActivityDue(context_, false, activity.GetID()));
}

TEST_F(ScheduledActivityStoreTest, EqualAnswersCountOnceForASingleTrue) {
    ScheduledActivity activity = Activity(0);
    activity.SetNextAttempt(0);
    activity.SetRunOnChange(true);
    activity.SetRelevanceOn(true);
    activity.SetRelevance("true");
    store_.AddActivity(activity);
    // These answers differ from the empty last ones, so a setting that runs on any change would be
    // due here. The default setting left in place needs the single true.
    evaluatorAnswers = {"true", "True"};  // two answers, two texts: not one true
    EXPECT_FALSE(store_.IsActivityDue(context_, true, activity.GetID()));
    evaluatorAnswers = {"true", "true"};  // one text
    EXPECT_TRUE(store_.IsActivityDue(context_, true, activity.GetID()));
}

// Without a connection the load is skipped without an error: the next due time keeps its initial 0
// and the map stays empty.
TEST_F(ScheduledActivityStoreTest, NothingLoadsWhileUnconnected) {
    WebReportsODBCDatabase unconnected;
    ScheduledActivityStore store(unconnected);
    EXPECT_EQ(store.GetNextDueTime().GetMicroseconds(), 0);
    EXPECT_FALSE(store.HasActivity(1));
}

}  // namespace
