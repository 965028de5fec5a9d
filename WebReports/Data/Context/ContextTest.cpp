/*
 * Drives the small shared stores behind the report pages from outside, through their public calls:
 * recent history, stored filter parameters, long URLs and database errors. Further tests check the
 * sessions lock with a real second thread, then the session-less global state and the data context
 * built on it. Each test makes its own objects, so none depends on another's state or order.
 * Expected positions and counts follow from the limits and the newest-first order of the stores,
 * so a changed limit or line format needs changed numbers here.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"

namespace {

// The list runs A; then C, B, A; then A, C, B after the second visit to A; then B, A, C. Only the
// title decides what counts as the same page, so the sorted B replaces the plain one and brings
// its query along.
TEST(RecentReportHistoryTest, KeepsNewestFirstAndEachPageOnce) {
    RecentReportHistory history;
    history.Add("ann", "A", "page=A");
    history.Add("ann", "A", "page=A");
    EXPECT_EQ(history.Count("ann"), 1);
    history.Add("ann", "B", "page=B");
    history.Add("ann", "C", "page=C");
    // A page visited again moves to the front, also sorted or paged
    // otherwise: with the query it was opened with last.
    history.Add("ann", "A", "page=A");
    history.Add("ann", "B", "page=B&SortColumn=1");
    ASSERT_EQ(history.Count("ann"), 3);
    EXPECT_EQ(history.GetEntry("ann", 0), (RecentReportEntry{"B", "page=B&SortColumn=1"}));
    EXPECT_EQ(history.GetEntry("ann", 1), (RecentReportEntry{"A", "page=A"}));
    EXPECT_EQ(history.GetEntry("ann", 2), (RecentReportEntry{"C", "page=C"}));
    EXPECT_EQ(history.Count("bob"), 0);
    // Asking about a user without a list is no error: the count is 0 and the entry has two empty
    // texts.
    EXPECT_EQ(history.GetEntry("bob", 0), RecentReportEntry{});
}

TEST(RecentReportHistoryTest, HoldsAtMostTwentyOneAndClearsOneUser) {
    RecentReportHistory history;
    // Trimming to 20 happens before each insertion, so the list settles at 21: after T0 to T24 it
    // holds T24 down to T4, with T4 at index 20.
    for (int i = 0; i < 25; ++i) history.Add("ann", "T" + std::to_string(i), "q");
    history.Add("bob", "X", "q");
    ASSERT_EQ(history.Count("ann"), 21);
    EXPECT_EQ(history.GetEntry("ann", 0).title, "T24");
    EXPECT_EQ(history.GetEntry("ann", 20).title, "T4");
    // One listed again moves up and pushes none out.
    history.Add("ann", "T10", "q");
    ASSERT_EQ(history.Count("ann"), 21);
    EXPECT_EQ(history.GetEntry("ann", 0).title, "T10");
    EXPECT_EQ(history.GetEntry("ann", 20).title, "T4");
    history.Clear("ann");
    EXPECT_EQ(history.Count("ann"), 0);
    EXPECT_EQ(history.Count("bob"), 1);
    // Clear drops the user's whole list, and the next Add must start a new one.
    history.Add("ann", "New", "q");
    EXPECT_EQ(history.Count("ann"), 1);
}

TEST(FilterParameterCacheTest, RotatesSixteenKeysPerLogin) {
    FilterParameterCache cache;
    URLParameters parameters;
    parameters.AddValue("FilterName", "mine");
    std::vector<std::string> keys;
    for (int i = 0; i < 17; ++i) keys.push_back(cache.Store("login-a", parameters));
    // A key is a tag, an underscore and a number. The tag is cut at the last underscore, so the
    // checks hold whatever the tag looks like.
    const std::string tag = keys[0].substr(0, keys[0].rfind('_'));
    EXPECT_EQ(keys[0], tag + "_0");
    EXPECT_EQ(keys[15], tag + "_15");
    // The seventeenth set takes number 0 again, so the first key now stands for the newest set.
    EXPECT_EQ(keys[16], tag + "_0");
    const std::string other = cache.Store("login-b", parameters);
    EXPECT_EQ(other.substr(other.rfind('_')), "_0");
    // Both keys end in _0, so the difference has to come from the tag.
    EXPECT_NE(other, keys[0]) << "keys of two logins never collide";
    EXPECT_EQ(keys[0].find("login-a"), std::string::npos) << "the key does not show the session token";
}

TEST(FilterParameterCacheTest, AKeyRestoresOnlyForItsOwnLogin) {
    FilterParameterCache cache;
    URLParameters stored;
    stored.AddValue("SiteFilter", "one");
    const std::string key = cache.Store("login-a", stored);
    URLParameters target;
    target.AddValue("SiteFilter", "zero");
    cache.Restore("login-a", key, target);
    // Restoring adds to the values the target already has: "zero" stays and "one" follows it.
    EXPECT_EQ(target.GetParameter("SiteFilter").GetValues(), (std::vector<std::string>{"zero", "one"}));
    const std::string replaced = key.substr(0, key.rfind('_'));
    for (const auto& [owner, probe] :
         std::vector<std::pair<std::string, std::string>>{{"login-b", key},  // another login with the key it saw
                                                          {"login-a", replaced + "_9"},  // a number never stored
                                                          {"login-a", "f999_0"},         // another login's tag
                                                          {"login-a", key + "x"},        // not a key
                                                          {"login-a", ""}}) {
        // A fresh target for each probe, so a value that got through is reported with the very
        // owner and key that caused it.
        URLParameters untouched;
        cache.Restore(owner, probe, untouched);
        EXPECT_EQ(untouched.Count(), 0u) << owner << " " << probe;
    }
    cache.Forget({"login-a"});
    URLParameters afterLogout;
    cache.Restore("login-a", key, afterLogout);
    EXPECT_EQ(afterLogout.Count(), 0u);
    EXPECT_EQ(cache.CountOwners(), 0u);
    // Forgetting a login has to give back its share of the byte count too, or the total would
    // creep up with every logout.
    EXPECT_EQ(cache.GetBytes(), 0u);
}

TEST(FilterParameterCacheTest, StaysWithinItsLimits) {
    // Small limits make the bounds easy to reach: three logins, 64 KB in all and 8 KB for one set.
    FilterParameterCache cache(FilterParameterCache::Limits{3, 64 * 1024, 8 * 1024});
    URLParameters small;
    small.AddValue("SiteFilter", "one");
    const std::string first = cache.Store("login-1", small);
    // With room for three logins, storing for 2 to 5 leaves 3, 4 and 5, so the key of login-1
    // restores nothing.
    for (int login = 2; login <= 5; ++login) cache.Store("login-" + std::to_string(login), small);
    EXPECT_EQ(cache.CountOwners(), 3u);
    URLParameters gone;
    cache.Restore("login-1", first, gone);
    EXPECT_EQ(gone.Count(), 0u) << "the login used least recently went first";

    URLParameters large;
    large.AddValue("SiteFilter", std::string(10 * 1024, 's'));
    // An empty key tells the caller that nothing was stored: 10 KB is over the 8 KB allowed for
    // one set.
    EXPECT_EQ(cache.Store("login-6", large), "") << "a set over the largest size is not kept";

    // Many sets of a few kilobytes from many logins stay within the bytes.
    URLParameters medium;
    // At 6 KB a set is under the limit for one set, so each of these is accepted and older ones
    // must make room.
    medium.AddValue("SiteFilter", std::string(6 * 1024, 'm'));
    for (int login = 0; login < 40; ++login) cache.Store("busy-" + std::to_string(login), medium);
    EXPECT_LE(cache.GetBytes(), 64u * 1024);
    const std::string last = cache.Store("busy-last", medium);
    URLParameters kept;
    cache.Restore("busy-last", last, kept);
    EXPECT_TRUE(kept.HasParameter("SiteFilter")) << "the storing login keeps its set";
}

TEST(LongURLTableTest, NumbersAreBoundToTheirUserAndNeverReused) {
    LongURLTable table;
    const std::int32_t first = table.Store("page=A&x=1", "ann");
    EXPECT_EQ(table.Get(first, "ann"), "page=A&x=1");
    EXPECT_THROW(table.Get(first, "bob"), ExceptionPL);
    // A number not yet handed out is refused just as another user's number is.
    EXPECT_THROW(table.Get(first + 1, "ann"), ExceptionPL);
    // Storing as many further texts as the table keeps pushes out exactly the first one.
    for (std::size_t i = 0; i < LongURLTable::kTextsKept; ++i) table.Store("t", "ann");
    // The oldest text is forgotten; its number does not come back.
    EXPECT_THROW(table.Get(first, "ann"), ExceptionPL);
    EXPECT_NE(table.Store("later", "ann"), first);
    // The check above already proves that this call throws, so the block only has to compare the
    // message.
    try {
        table.Get(first, "ann");
    } catch (const ExceptionPL& error) {
        EXPECT_STREQ(error.GetMessage(), "urlID not found.  Re-create the report.");
    }
}

TEST(DatabaseErrorListTest, RepeatsRenewTheNewestAndTheListIsBounded) {
    DatabaseErrorList errors;
    EXPECT_FALSE(errors.CollectErrors());
    errors.AddDatabaseError("Main", "gone");
    errors.AddDatabaseError("Main", "gone");
    ASSERT_EQ(errors.GetErrors().size(), 1u);
    EXPECT_NE(errors.GetErrors()[0].find(": Main - gone"), std::string::npos);
    errors.AddDatabaseError("Main", "other");
    errors.AddDatabaseError("Main", "gone");
    // Only the newest line is compared: "gone" after "other" is a new line, which gives gone,
    // other, gone.
    EXPECT_EQ(errors.GetErrors().size(), 3u);
    for (int i = 0; i < 150; ++i) errors.AddDatabaseError("Main", "failure " + std::to_string(i));
    const std::vector<std::string> lines = errors.GetErrors();
    // The list has seen 153 lines by now; the oldest 53 are dropped and "failure 149" stands in
    // front.
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_NE(lines.front().find("failure 149"), std::string::npos);
}

TEST(DatabaseErrorListTest, ADatabasesLinesGoWithItAndNoOtherLine) {
    DatabaseErrorList errors;
    errors.AddDatabaseError("Main", "kept");
    errors.AddDatabaseError("Second", "gone");
    errors.AddOwnedError("Second", "Cannot connect to Second: refused.");
    errors.SetBackgroundError("Background thread threw exception: kept");
    EXPECT_TRUE(errors.CollectErrors());
    errors.AddDatabaseError("Second", "gone again");
    // A name that merely holds another's is another database.
    errors.AddDatabaseError("Second2", "kept");
    // Newest first: Second2, "gone again", the background failure, the owned error, "gone", then
    // Main. The owned error is therefore at index 3, and removing Second takes out indexes 1, 3
    // and 4.
    ASSERT_EQ(errors.GetErrors().size(), 6u);
    EXPECT_NE(errors.GetErrors()[3].find(":  - Cannot connect to Second: refused."), std::string::npos);
    errors.RemoveDatabaseErrors("Second");
    const std::vector<std::string> lines = errors.GetErrors();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(": Second2 - kept"), std::string::npos);
    EXPECT_NE(lines[1].find(": Background thread threw exception: kept"), std::string::npos);
    EXPECT_NE(lines[2].find(": Main - kept"), std::string::npos);
    // Background failures have an empty owner, so an empty name must remove nothing, or it would
    // take them out.
    errors.RemoveDatabaseErrors("");
    EXPECT_EQ(errors.GetErrors().size(), 3u);
}

TEST(DatabaseErrorListTest, BackgroundErrorsShowTheBanner) {
    DatabaseErrorList errors;
    EXPECT_TRUE(errors.IsEmpty());
    errors.SetBackgroundError("Background thread threw exception: x");
    // A text that is still pending already counts, before any page has moved it into the list.
    EXPECT_FALSE(errors.IsEmpty());
    EXPECT_TRUE(errors.CollectErrors());
    const std::vector<std::string> lines = errors.GetErrors();
    ASSERT_EQ(lines.size(), 1u);
    // The time stamp is 19 characters long, so the rest of the line can be compared exactly
    // whatever the time.
    EXPECT_EQ(lines[0].substr(19), ": Background thread threw exception: x");
    errors.Clear();
    EXPECT_TRUE(errors.IsEmpty());
    // Two failures before any page: each keeps its line.
    errors.SetBackgroundError("first");
    errors.SetBackgroundError("second");
    const std::vector<std::string> both = errors.GetErrors();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].substr(19), ": second");
    EXPECT_EQ(both[1].substr(19), ": first");
}

TEST(SessionsLockTest, ANestedReadHoldDoesNotWaitBehindAWaitingWriter) {
    SessionsLock lock;
    std::atomic<bool> written{false};
    // Held by pointer so that the test can end the hold in mid-scope and let the writer through.
    auto outer = std::make_unique<SessionsLock::ReadHold>(lock);
    std::thread writer([&] {
        SessionsLock::WriteHold hold(lock);
        written = true;
    });
    while (!lock.IsWriterWaiting()) std::this_thread::yield();
    {
        // Would deadlock with a plain read lock behind the waiting writer.
        SessionsLock::ReadHold inner(lock);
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
    // Two holds on one thread count as one reader, because only the first takes the underlying
    // lock.
    EXPECT_EQ(lock.GetReaderCount(), 1);
    std::thread writer([&] {
        SessionsLock::WriteHold hold(lock);
        written = true;
    });
    while (!lock.IsWriterWaiting()) std::this_thread::yield();
    // The first hold ends before the nested one: the thread still reads.
    outer.reset();
    // Gives the writer time to get in if the lock had been released too early; without the pause
    // the next check could pass by mere timing.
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
        // Under a write hold this only counts in the thread's own record. It ends before the write
        // hold, as locals are destroyed in reverse order.
        SessionsLock::ReadHold read(lock);
        EXPECT_TRUE(lock.IsWrittenByThisThread());
    }
    SessionsLock::ReadHold read(lock);
    // The refusal comes before the underlying lock is asked for, so the thread gets an exception
    // instead of waiting for itself. The read hold stays intact.
    EXPECT_THROW(SessionsLock::WriteHold{lock}, SessionsLockUpgradeRefused);
    EXPECT_TRUE(lock.IsHeldByThisThread());
}

TEST(NoSessionsGlobalStateTest, AnswersAsAServerWithoutDatabases) {
    NoSessionsGlobalState global;
    SessionsSnapshot snapshot;
    EXPECT_FALSE(global.GetSessions(snapshot));
    // A read hold is handed out even when there are no sessions, and it lasts until the snapshot
    // lets go of it.
    EXPECT_NE(snapshot.hold, nullptr);
    EXPECT_TRUE(global.GetSessionsLock().IsHeldByThisThread());
    snapshot.hold.reset();
    EXPECT_FALSE(global.GetSessionsLock().IsHeldByThisThread());
    EXPECT_TRUE(global.HasNoSessions());
    EXPECT_EQ(global.GetDatabaseID("Main"), -1);
    EXPECT_FALSE(global.TakeRefreshRequest());
    global.RequestRefresh();
    // Taking a request also clears it, so one request leads to one refresh.
    EXPECT_TRUE(global.TakeRefreshRequest());
    EXPECT_FALSE(global.TakeRefreshRequest());

    WebReportsDataContext context(global, nullptr);
    context.SetUser("ann", "token");
    context.AddHistoryEntry("Computers", "page=ComputerList");
    EXPECT_EQ(context.GetHistoryCount(), 1);
    context.ClearHistory();
    EXPECT_EQ(context.GetHistoryCount(), 0);
    EXPECT_EQ(context.CountVisibleDatabases(), 0);
    EXPECT_TRUE(context.IsActionSiteDisplayName(-1, "ActionSite ()"));
    // The comparison is case-sensitive.
    EXPECT_FALSE(context.IsActionSiteDisplayName(-1, "actionsite ()"));
}

// A context whose one database and one site have names.
class NamedContext : public WebReportsDataContext {
public:
    using WebReportsDataContext::WebReportsDataContext;
    // These names build the group's filter value: database name, site display name and group
    // number, as in "Main/ActionSite (Main)/60".
    std::string GetDatabaseName(std::int32_t id) override { return id == 0 ? "Main" : ""; }
    std::string GetSiteDisplayName(std::int32_t id) override { return id == 1 ? "ActionSite (Main)" : ""; }
};

TEST(DataContextTest, BothFiltersDecideTogether) {
    NoSessionsGlobalState global;
    NamedContext context(global, nullptr);
    EXPECT_FALSE(context.IsEitherFilterActive());
    EXPECT_TRUE(context.AcceptsComputerGroup(0, 1, 60));
    context.GetRestrictionFilter().GetComputers().groups =
        ValueSetCondition{kFilterInclude, {"Main/ActionSite (Main)/60"}};
    EXPECT_TRUE(context.IsEitherFilterActive());
    EXPECT_TRUE(context.AcceptsComputerGroup(0, 1, 60));
    EXPECT_FALSE(context.AcceptsComputerGroup(0, 1, 61));
    context.GetReportFilter().GetComputers().groups = ValueSetCondition{kFilterExclude, {"Main/ActionSite (Main)/60"}};
    // Group 60 passes the restriction but the report filter excludes it, and one refusal is
    // enough.
    EXPECT_FALSE(context.AcceptsComputerGroup(0, 1, 60)) << "the report filter cannot widen the restriction";
    context.GetRestrictionFilter().GetDatabases().Include(0);
    // Including the database in the restriction alone is not enough; it is accepted once the
    // report filter includes it too.
    EXPECT_FALSE(context.AcceptsDatabase(0));
    context.GetReportFilter().GetDatabases().Include(0);
    EXPECT_TRUE(context.AcceptsDatabase(0));
}

}  // namespace
