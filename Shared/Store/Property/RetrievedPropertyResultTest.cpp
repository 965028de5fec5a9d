/*
 * Checks how a result object validates its arguments, splits its text into values, derives flags
 * and shares value texts through one pool. Make builds results with the four-argument constructor,
 * and FailureText turns a rejected construction into its message for comparison. The pool may
 * already hold texts from earlier tests, so its tests compare pointers and size differences and
 * expect no exact total.
 */
#include "Store/Property/RetrievedPropertyResult.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "Sharewell/Base/Exceptions.h"

namespace {

RetrievedPropertyResultPtr Make(std::uint32_t count, bool plural, bool failure, const std::string& text) {
    return RetrievedPropertyResultPtr(new RetrievedPropertyResult(count, plural, failure, text));
}

// Returns an empty string when construction succeeds, so a wrongly accepted set of arguments fails
// the comparison. Exceptions of other types pass through to the test.
std::string FailureText(std::uint32_t count, bool plural, bool failure, const std::string& text) {
    try {
        Make(count, plural, failure, text);
    } catch (const ExceptionPL& error) {
        return error.what();
    }
    return "";
}

}  // namespace

TEST(RetrievedPropertyResult, RulesAreCheckedInOrder) {
    EXPECT_EQ(FailureText(2, false, false, "a\nb\n"), "Invalid question result: !(isPlural || resultsCount == 1)");
    EXPECT_EQ(FailureText(0, true, true, ""), "Invalid question result: !(!isFailure || resultsCount > 0)");
    EXPECT_EQ(FailureText(0, true, false, "x\n"), "Invalid question result: !(!resultsCount == text.IsEmpty())");
    EXPECT_EQ(FailureText(1, true, false, ""), "Invalid question result: !(!resultsCount == text.IsEmpty())");
    EXPECT_EQ(FailureText(1, false, false, "x"),
              "Invalid question result: !(!resultsCount || text[ text.GetLength() - 1 ] == '\\n')");
    // The text splits into a, an empty value and b: three values against a count of 2. It
    // satisfies the rules tested above, so only the comparison of counts can reject it.
    EXPECT_EQ(FailureText(2, true, false, "a\n\nb\n"), "Invalid question result: !(resultsCount == m_results.size())");
}

TEST(RetrievedPropertyResult, ValuesAndFlags) {
    const RetrievedPropertyResultPtr empty = Make(0, true, false, "");
    EXPECT_EQ(empty->GetValueCount(), 0u);
    const RetrievedPropertyResultPtr three = Make(3, true, false, "a\n\nb\n");
    ASSERT_EQ(three->GetValueCount(), 3u);
    EXPECT_EQ(three->GetValue(1), "");
    EXPECT_TRUE(three->IsPlural());
    // Make passes only the failure flag; the second flag is derived from the value's text.
    EXPECT_EQ(Make(1, false, true, "User-defined error: x\n")->GetFlags(),
              RetrievedPropertyResult::IsFailureFlag | RetrievedPropertyResult::UserDefinedErrorFlag);
    EXPECT_EQ(Make(1, false, true, "The operator \"frob\" is not defined.\n")->GetFlags(),
              RetrievedPropertyResult::IsFailureFlag | RetrievedPropertyResult::UndefinedOperatorFlag);
}

TEST(RetrievedPropertyResult, ValueTextsAreSharedThroughThePool) {
    const RetrievedPropertyResultPtr a = Make(1, false, false, "shared value\n");
    const RetrievedPropertyResultPtr b = Make(1, false, false, "shared value\n");
    EXPECT_EQ(a->GetValues()[0].get(), b->GetValues()[0].get());
    // This constructor takes values without a closing newline, yet they resolve to the same pooled
    // object as the split text.
    const RetrievedPropertyResultPtr built(new RetrievedPropertyResult(std::vector<std::string>{"shared value"}));
    EXPECT_EQ(built->GetValues()[0].get(), a->GetValues()[0].get());
}

TEST(ResultValuePool, PurgeDropsTextsNoResultHolds) {
    ResultValuePool& pool = ResultValuePool::Instance();
    pool.Intern("purged text only the pool holds");
    const SharedText kept = pool.Intern("kept text");
    pool.Purge();
    // Measured after the purge: interning a held text must leave the size alone, while a purged
    // text adds one again.
    const std::size_t size = pool.Size();
    EXPECT_EQ(pool.Intern("kept text").get(), kept.get());
    EXPECT_EQ(pool.Size(), size);
    pool.Intern("purged text only the pool holds");
    EXPECT_EQ(pool.Size(), size + 1);
    EXPECT_GT(pool.GetMemoryUsage(), 0u);
    // For ab this is 5 * 97 + 98 = 583.
    EXPECT_EQ(ResultValuePool::HashText("ab"), 5u * 'a' + 'b');
}

TEST(RetrievedPropertyResult, ReferenceCountsAreAtomic) {
    const RetrievedPropertyResultPtr result = Make(1, false, false, "x\n");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100000; ++i) RetrievedPropertyResultPtr copy = result;
        });
    // The lambdas use result by reference, and its count is back at 1 only once the threads have
    // destroyed their copies.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(result->GetReferenceCount(), 1u);
}

TEST(RetrievedPropertyResult, CanonicalOrder) {
    std::set<RetrievedPropertyResultPtr, RetrievedPropertyResultLess> canonical;
    canonical.insert(Make(1, false, true, "error\n"));
    canonical.insert(Make(2, true, false, "a\nb\n"));
    canonical.insert(Make(1, true, false, "a\n"));
    canonical.insert(Make(1, false, false, "b\n"));
    // Equivalent to the entry before it, so four of the five remain: single b, plural a, plural a
    // and b, then the failure.
    canonical.insert(Make(1, false, false, "b\n"));
    ASSERT_EQ(canonical.size(), 4u);
    auto it = canonical.begin();
    EXPECT_FALSE((*it)->IsPlural());
    ++it;
    EXPECT_EQ((*it)->GetValueCount(), 1u);  // a proper prefix first
    ++it;
    EXPECT_EQ((*it)->GetValueCount(), 2u);
    ++it;
    EXPECT_TRUE((*it)->IsFailure());
}
