/*
 * Checks the per-login store cache (expiry, log privacy, reuse, key matching and invalidation) and
 * the status updater's arithmetic. The cache tests fix the limits through CacheOf and simulate
 * idle time by moving a store's last access back with Age, so none of them has to wait or depends
 * on the configuration.
 */
#include <gtest/gtest.h>

#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/Time/Clock.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Sessions/UserSpecificStore.h"
#include "WebReports/Data/Sessions/WebReportsStatusUpdater.h"

namespace {

UserStoreCache CacheOf(std::uint32_t stores, std::int64_t expiration) {
    return UserStoreCache([=] { return std::pair<std::uint32_t, std::int64_t>(stores, expiration); });
}

// Shifts the stored time relative to its present value, so repeated calls add up until the store
// is touched again.
void Age(const std::shared_ptr<WebReportsUserSpecificStore>& store, std::int64_t seconds) {
    ZonedTime time = store->GetLastAccess();
    store->SetLastAccess(ZonedTimeFromSeconds(ZonedTimeToSeconds(time) - seconds));
}

TEST(UserStoreCacheTest, ExpiresIdleStoresOnlyBeyondTheLimitAndNeverTheAsker) {
    UserStoreCache cache = CacheOf(2, 120);
    auto a = cache.GetUserStore("a");
    auto b = cache.GetUserStore("b");
    // The ages straddle the expiration of 120: 500 is beyond it, while 120 meets it without
    // exceeding it.
    Age(a, 500);
    Age(b, 120);
    // Two stores are held at this point and 2 > 2 is false, so even the store idle for 500 seconds
    // stays.
    cache.GetUserStore("c");
    EXPECT_EQ(cache.Count(), 3u) << "exactly the limit erases nothing";
    // Now 3 > 2 starts a sweep: a goes at 500 > 120, b stays at 120, and the cache ends with b, c
    // and d.
    auto d = cache.GetUserStore("d");
    EXPECT_EQ(cache.FindUserStore("a"), nullptr);
    EXPECT_NE(cache.FindUserStore("b"), nullptr) << "idle for exactly the expiration";
    // Brings b to 121 seconds, just past the expiration.
    Age(b, 1);
    Age(d, 1000);
    // Three stores again exceed the limit of 2, so b is swept, while d survives 1000 idle seconds
    // because it is the one asked for.
    cache.GetUserStore("d");
    EXPECT_EQ(cache.FindUserStore("b"), nullptr);
    EXPECT_NE(cache.FindUserStore("d"), nullptr);
    EXPECT_NE(a, nullptr) << "a caller's pointer keeps an erased store alive";
}

// A login is a session token: the debug lines name it by a digest's start,
// never by its text.
TEST(UserStoreCacheTest, DebugLinesNeverCarryTheLogin) {
    CapturedLines lines;
    LogWriterRegistration registration(
        std::make_unique<CapturingLogWriter>(lines, std::initializer_list<std::string>{"debug"}));
    // With both limits at 0, the second request finds 1 > 0 stores and the first one idle for 10 >
    // 0 seconds, so the line about an erased store is written too.
    UserStoreCache cache = CacheOf(0, 0);
    const std::string first = "4f1c0e6a9d2b7c3e5a8f1d0b6c9e2a7f";
    const std::string second = "9a7e2c6b0d1f8a5e3c7b2d9f6a0e1c4b";
    Age(cache.GetUserStore(first), 10);
    cache.GetUserStore(second);
    LogManager::Instance().Flush();
    // Two request lines and one erase line are the least that must appear; with fewer, the loop
    // below could pass without having checked the erase line.
    ASSERT_GE(lines.Lines().size(), 3u);
    for (const std::string& line : lines.Lines()) {
        EXPECT_EQ(line.find(first), std::string::npos) << line;
        EXPECT_EQ(line.find(second), std::string::npos) << line;
    }
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test.
    EXPECT_NE(lines.Lines()[0].rfind("Get user store for login: #", 0), std::string::npos) << lines.Lines()[0];
}

TEST(UserStoreCacheTest, TheSameLoginGetsTheSameStore) {
    UserStoreCache cache = CacheOf(2, 120);
    auto first = cache.GetUserStore("ann");
    Age(first, 60);
    auto second = cache.GetUserStore("ann");
    EXPECT_EQ(first, second);
    // Dividing by 10 leaves room for the moments between the calls; without the touch, the 60
    // seconds of ageing would leave the values about six apart.
    EXPECT_EQ(ZonedTimeToSeconds(second->GetLastAccess()) / 10,
              ZonedTimeToSeconds(ZonedTime::FromInstant(GetCurrentInstant(), 0)) / 10);
}

TEST(UserStoreCacheTest, CachesAnswerOnlyForTheirKeysUntilInvalidated) {
    UserStoreCache cache = CacheOf(2, 120);
    auto store = cache.GetUserStore("ann");
    ComputerVisibilityKey key;
    key.report.lastReportTime = LastReportTimeCondition(3600, -1);
    ComputerVisibilityKey other;
    ComputerVisibilityKey restricted = key;  // the same report filter under another restriction
    restricted.restriction.properties.AddCondition(PropertyCondition("Client Administrators", "ann"), true);
    ComputerVisibilityKey otherCase = key;  // a property name's case is no change
    otherCase.report.properties.AddCondition(PropertyCondition("OS", "Linux"), true);
    ComputerVisibilityKey lowerCase = key;
    lowerCase.report.properties.AddCondition(PropertyCondition("os", "Linux"), true);
    EXPECT_FALSE(store->IsComputerCacheValid());
    // Only key is stored here, so other, which lacks the report time condition, and restricted,
    // which adds a restriction, must both fail to match.
    store->SetComputerCache(key, std::make_shared<const VisibleComputerSet>(VisibleComputerSet{1, 2}));
    EXPECT_TRUE(store->ComputerKeyMatches(key));
    EXPECT_FALSE(store->ComputerKeyMatches(other));
    EXPECT_FALSE(store->ComputerKeyMatches(restricted));
    // Replaces the stored key with the one spelled "OS", which the key spelled "os" must then
    // match.
    store->SetComputerCache(otherCase, std::make_shared<const VisibleComputerSet>(VisibleComputerSet{1, 2}));
    EXPECT_TRUE(store->ComputerKeyMatches(lowerCase));
    EXPECT_EQ(store->GetVisibleComputers()->size(), 2u);
    cache.InvalidateComputerCaches();
    EXPECT_FALSE(store->IsComputerCacheValid());
    // The pointer is dereferenced right after invalidation, which relies on the getter returning
    // an empty set instead of null.
    EXPECT_TRUE(store->GetVisibleComputers()->empty());

    ContentVisibilityKey patchels;
    patchels.reportSites.mode = kFilterInclude;
    patchels.reportSites.values = {"Updates"};
    store->SetContentCache(patchels, std::make_shared<const VisiblePatchelSet>(VisiblePatchelSet{{7, 1}}));
    EXPECT_FALSE(store->ContentKeyChanged(patchels));
    ContentVisibilityKey otherSites = patchels;
    // The mode still includes sites but the list is now empty, which counts as a different filter.
    otherSites.reportSites.values.clear();
    EXPECT_TRUE(store->ContentKeyChanged(otherSites));
    ContentVisibilityKey restrictedSites = patchels;
    restrictedSites.restrictionSites.mode = kFilterExclude;
    EXPECT_TRUE(store->ContentKeyChanged(restrictedSites));
    ContentVisibilityKey offCategory = patchels;  // values of a part that is off are no change
    offCategory.report.categories.insert("Security");
    EXPECT_FALSE(store->ContentKeyChanged(offCategory));
    // Turning the category part on makes the "Security" value added above count, so the same key
    // now differs.
    offCategory.report.categoryMode = kFilterInclude;
    EXPECT_TRUE(store->ContentKeyChanged(offCategory));
    // The one store adds a fixed 560, and its login and keys must bring the sum above that.
    EXPECT_GT(cache.EstimateMemoryUse(), 560u);
    cache.InvalidateContentCaches();
    EXPECT_FALSE(store->IsContentCacheValid());
}

TEST(WebReportsStatusUpdaterTest, StepsAreCappedAndFractionsBounded) {
    WebReportsStatusUpdater status;
    status.SetRange(0, 10);
    status.SetValue(4);
    for (int i = 0; i < 5; ++i) status.Step();
    EXPECT_EQ(status.GetPosition(), 10);
    EXPECT_DOUBLE_EQ(status.GetFraction(), 1.0);
    status.SetProgress(5);
    EXPECT_DOUBLE_EQ(status.GetFraction(), 0.5);
    status.SetProgress(0);
    EXPECT_EQ(status.GetFraction(), 0.0);
    // 11 lies outside the range of 0 to 10, and the fraction is then expected to be 0 and not
    // capped at 1.
    status.SetProgress(11);
    EXPECT_EQ(status.GetFraction(), 0.0);
    // A range without width has nothing to divide by, so the fraction must come out as 0.
    status.SetRange(5, 5);
    EXPECT_EQ(status.GetFraction(), 0.0);
    EXPECT_FALSE(status.IsAbortRequested());
    status.SetName("Main");
    const WebReportsStatusUpdater copy(status);
    EXPECT_EQ(copy.GetName(), "Main");
    // The position is still the 11 set before the range changed to 5 to 5, so neither SetRange nor
    // the copy may clamp it.
    EXPECT_EQ(copy.GetPosition(), 11);
}

}  // namespace
