/*
 * Checks the small stores behind the report pages, the sessions lock and the global state of a
 * server without databases. Each test builds its own objects, so no state passes from one to the
 * next. The nesting tests of the lock run a second thread as the writer and use IsWriterWaiting to
 * reach a known point before they look at the flag it sets.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "WebReports/Context/NoSessionsGlobalState.h"
#include "WebReports/Context/WebReportsDataContext.h"

namespace {

// Only the newest entry is compared on Add: A, A leaves one entry, while A, B, A leaves three. A
// user without entries gets an empty entry, not a failure.
TEST(RecentReportHistoryTest, KeepsNewestFirstWithoutRepeatingTheNewest) {
    RecentReportHistory history;
    history.Add("ann", "A", "page=A");
    history.Add("ann", "A", "page=A");
    EXPECT_EQ(history.Count("ann"), 1);
    history.Add("ann", "B", "page=B");
    history.Add("ann", "A", "page=A");
    ASSERT_EQ(history.Count("ann"), 3);
    EXPECT_EQ(history.GetEntry("ann", 0).title, "A");
    EXPECT_EQ(history.GetEntry("ann", 1).title, "B");
    EXPECT_EQ(history.GetEntry("ann", 2).title, "A");
    EXPECT_EQ(history.Count("bob"), 0);
    EXPECT_EQ(history.GetEntry("bob", 0), RecentReportEntry{});
}

// 25 titles, T0 to T24, go in and 21 stay, so index 0 is T24 and index 20 is T4 (24 - 20).
TEST(RecentReportHistoryTest, HoldsAtMostTwentyOneAndClearsOneUser) {
    RecentReportHistory history;
    for (int i = 0; i < 25; ++i) history.Add("ann", "T" + std::to_string(i), "q");
    history.Add("bob", "X", "q");
    ASSERT_EQ(history.Count("ann"), 21);
    EXPECT_EQ(history.GetEntry("ann", 0).title, "T24");
    EXPECT_EQ(history.GetEntry("ann", 20).title, "T4");
    history.Clear("ann");
    EXPECT_EQ(history.Count("ann"), 0);
    EXPECT_EQ(history.Count("bob"), 1);
    history.Add("ann", "New", "q");
    EXPECT_EQ(history.Count("ann"), 1);
}

// Seventeen stores wrap the counter once: the sixteenth gets 15, the seventeenth (15 + 1) % 16 =
// 0. The counter is kept per name, so bob still starts at 0.
TEST(StoredParameterSetsTest, RotatesSixteenKeysPerName) {
    StoredParameterSets sets;
    URLParameters parameters;
    parameters.AddValue("FilterName", "mine");
    std::vector<std::string> keys;
    for (int i = 0; i < 17; ++i) keys.push_back(sets.Store("ann", parameters));
    EXPECT_EQ(keys[0], "ann_0");
    EXPECT_EQ(keys[15], "ann_15");
    EXPECT_EQ(keys[16], "ann_0");
    EXPECT_EQ(sets.Store("bob", parameters), "bob_0");
}

TEST(StoredParameterSetsTest, RestoreMergesValuesAndIgnoresUnknownKeys) {
    StoredParameterSets sets;
    URLParameters stored;
    stored.AddValue("Site", "one");
    const std::string key = sets.Store("ann", stored);
    URLParameters target;
    target.AddValue("Site", "zero");
    sets.Restore(key, target);
    EXPECT_EQ(target.GetParameter("Site").GetValues(), (std::vector<std::string>{"zero", "one"}));
    URLParameters untouched;
    sets.Restore("ann_9", untouched);
    EXPECT_EQ(untouched.Count(), 0u);
}

TEST(LongURLTableTest, NumbersAreBoundToTheirUserAndNeverReused) {
    LongURLTable table;
    const std::int32_t first = table.Store("page=A&x=1", "ann");
    EXPECT_EQ(table.Get(first, "ann"), "page=A&x=1");
    EXPECT_THROW(table.Get(first, "bob"), ExceptionPL);
    EXPECT_THROW(table.Get(first + 1, "ann"), ExceptionPL);
    // With the first text this makes 2,049 stored, one above the limit, so exactly the first is
    // dropped.
    for (std::size_t i = 0; i < LongURLTable::kTextsKept; ++i) table.Store("t", "ann");
    // The oldest text is forgotten; its number does not come back.
    EXPECT_THROW(table.Get(first, "ann"), ExceptionPL);
    EXPECT_NE(table.Store("later", "ann"), first);
    try {
        table.Get(first, "ann");
    } catch (const ExceptionPL& error) {
        EXPECT_STREQ(error.GetMessage(), "urlID not found.  Re-create the report.");
    }
}

TEST(DatabaseErrorListTest, RepeatsRenewTheNewestAndTheListIsBounded) {
    DatabaseErrorList errors;
    EXPECT_EQ(errors.GetErrorBanner(), "");
    errors.AddDatabaseError("Main", "gone");
    errors.AddDatabaseError("Main", "gone");
    // The repeat of the newest error adds no line; below, "gone" counts as new again because
    // "other" came between.
    ASSERT_EQ(errors.GetErrors().size(), 1u);
    EXPECT_NE(errors.GetErrors()[0].find(": Main - gone"), std::string::npos);
    errors.AddDatabaseError("Main", "other");
    errors.AddDatabaseError("Main", "gone");
    EXPECT_EQ(errors.GetErrors().size(), 3u);
    for (int i = 0; i < 150; ++i) errors.AddDatabaseError("Main", "failure " + std::to_string(i));
    // Of 153 lines the list keeps 100, newest first.
    const std::vector<std::string> lines = errors.GetErrors();
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_NE(lines.front().find("failure 149"), std::string::npos);
}

TEST(DatabaseErrorListTest, BackgroundErrorsShowTheBanner) {
    DatabaseErrorList errors;
    EXPECT_TRUE(errors.IsEmpty());
    errors.SetBackgroundError("Background thread threw exception: x");
    EXPECT_FALSE(errors.IsEmpty());
    EXPECT_NE(errors.GetErrorBanner().find("page=ViewErrors"), std::string::npos);
    const std::vector<std::string> lines = errors.GetErrors();
    ASSERT_EQ(lines.size(), 1u);
    // What precedes the colon takes 19 characters and is cut off, so the comparison covers only
    // the fixed text.
    EXPECT_EQ(lines[0].substr(19), ": Background thread threw exception: x");
    errors.Clear();
    EXPECT_TRUE(errors.IsEmpty());
}

TEST(SessionsLockTest, ANestedReadHoldDoesNotWaitBehindAWaitingWriter) {
    SessionsLock lock;
    std::atomic<bool> written{false};
    // On the heap, so that the test can end this hold by reset while the lock and the writer live
    // on.
    auto outer = std::make_unique<SessionsLock::ReadHold>(lock);
    std::thread writer([&] {
        SessionsLock::WriteHold hold(lock);
        written = true;
    });
    while (!lock.IsWriterWaiting()) std::this_thread::yield();
    {
        // Would deadlock with a plain read lock behind the waiting writer.
        SessionsLock::ReadHold inner(lock);
        // The outer hold still stands, so the writer cannot have passed; reaching this line shows
        // that the nested hold did not queue behind it.
        EXPECT_FALSE(written);
    }
    EXPECT_FALSE(written);
    outer.reset();
    writer.join();
    EXPECT_TRUE(written);
}

TEST(SessionsLockTest, AWriterWaitsForTheLastOfNestedHoldsWhateverTheOrderTheyEnd) {
    SessionsLock lock;
    std::atomic<bool> written{false};
    auto outer = std::make_unique<SessionsLock::ReadHold>(lock);
    auto inner = std::make_unique<SessionsLock::ReadHold>(lock);
    // Two nested holds of one thread count as one reader.
    EXPECT_EQ(lock.GetReaderCount(), 1);
    std::thread writer([&] {
        SessionsLock::WriteHold hold(lock);
        written = true;
    });
    while (!lock.IsWriterWaiting()) std::this_thread::yield();
    // The first hold ends before the nested one: the thread still reads.
    outer.reset();
    // Gives a writer let in too early time to set the flag; without the pause the next check could
    // pass merely because that thread had not run yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(written);
    EXPECT_TRUE(lock.IsHeldByThisThread());
    inner.reset();
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_FALSE(lock.IsHeldByThisThread());
}

TEST(SessionsLockTest, AThreadThatWritesReadsAtOnceAndMayNotUpgrade) {
    SessionsLock lock;
    {
        SessionsLock::WriteHold write(lock);
        SessionsLock::ReadHold read(lock);
        EXPECT_TRUE(lock.IsWrittenByThisThread());
    }
    SessionsLock::ReadHold read(lock);
    // Waiting for the write here would mean waiting for this thread's own read hold, so it is
    // refused, and the read hold stays in force.
    EXPECT_THROW(SessionsLock::WriteHold{lock}, SessionsLockUpgradeRefused);
    EXPECT_TRUE(lock.IsHeldByThisThread());
}

TEST(NoSessionsGlobalStateTest, AnswersAsAServerWithoutDatabases) {
    NoSessionsGlobalState global;
    SessionsSnapshot snapshot;
    EXPECT_FALSE(global.GetSessions(snapshot));
    // GetSessions takes the read hold even when it answers false, so the caller must drop the
    // snapshot's hold to let writers in.
    EXPECT_NE(snapshot.hold, nullptr);
    EXPECT_TRUE(global.GetSessionsLock().IsHeldByThisThread());
    snapshot.hold.reset();
    EXPECT_FALSE(global.GetSessionsLock().IsHeldByThisThread());
    EXPECT_TRUE(global.HasNoSessions());
    EXPECT_EQ(global.GetDatabaseID("Main"), -1);
    EXPECT_FALSE(global.TakeRefreshRequest());
    global.RequestRefresh();
    EXPECT_TRUE(global.TakeRefreshRequest());
    EXPECT_FALSE(global.TakeRefreshRequest());

    // A null reporting database is allowed as long as GetReportingDatabase is not called.
    WebReportsDataContext context(global, nullptr);
    context.SetUser("ann", "token");
    context.AddHistoryEntry("Computers", "page=ComputerList");
    EXPECT_EQ(context.GetHistoryCount(), 1);
    context.ClearHistory();
    EXPECT_EQ(context.GetHistoryCount(), 0);
    EXPECT_EQ(context.CountVisibleDatabases(), 0);
    // ID -1 has an empty name, which leaves nothing between the parentheses; the comparison is
    // case-sensitive.
    EXPECT_TRUE(context.IsActionSiteDisplayName(-1, "ActionSite ()"));
    EXPECT_FALSE(context.IsActionSiteDisplayName(-1, "actionsite ()"));
}

}  // namespace
