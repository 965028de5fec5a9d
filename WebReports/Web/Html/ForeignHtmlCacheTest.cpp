#include "WebReports/Web/Html/ForeignHtmlCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "WebReports/Web/Html/ForeignHtmlCacheInternal.h"
#include "WebReports/Web/Html/HtmlAttributes.h"

namespace {

// It has no file reader, so its markup is kept without a filesVersion.
const ForeignHtmlPlace kPlace{{"http://reports.example:52380"}, "", {}};

// A sanitizer whose runs wait until the test lets them end, one at a time,
// and that notes the contents in the order it was given them.
class HeldSanitizer {
public:
    // The function holds a pointer to this object, so the sanitizer must outlive the cache's runs.
    // The cache calls it without holding its own lock, which is why Now() still answers while a
    // run is held here.
    ForeignHtmlCache::Sanitizer Function() {
        return [this](std::string_view html, const ForeignHtmlPlace&) {
            std::unique_lock lock(lock_);
            given_.emplace_back(html);
            changed_.notify_all();
            changed_.wait(lock, [&] { return permits_ > 0; });
            --permits_;
            // The throw comes after the permit is taken, so a failing run can be held like any
            // other while more views join it.
            if (html == "fails") throw std::runtime_error("no memory");
            return SanitizedForeignHtml{"<p>" + std::string(html) + "</p>", html == "scripted"};
        };
    }
    // Permits add up: those given before a run starts let it pass without waiting.
    void Release(int runs = 1) {
        const std::lock_guard lock(lock_);
        permits_ += runs;
        changed_.notify_all();
    }
    void ReleaseAll() { Release(1 << 20); }
    std::vector<std::string> Given() {
        const std::lock_guard lock(lock_);
        return given_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int permits_ = 0;
    std::vector<std::string> given_;
};

// Waits (bounded) until the condition on the cache's state holds.
bool WaitFor(const ForeignHtmlCache& cache, const std::function<bool(const ForeignHtmlCache::State&)>& condition) {
    // The cache offers no signal to wait on, so its counters are polled; the deadline only decides
    // when the wait counts as failed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition(cache.Now())) return true;
        std::this_thread::yield();
    }
    return false;
}

// Runs each Get on a thread of its own and gathers what came back. The threads write the results
// under the lock, but the tests read them without it, so only after Join. Declared after the cache
// and the sanitizer it uses, it is destroyed, and so joined, before them.
class Views {
public:
    ~Views() { Join(); }
    void Ask(ForeignHtmlCache& cache, std::string html, std::string viewer, const ForeignHtmlPlace& place = kPlace) {
        // The place is captured by value because a caller may pass a temporary; the cache is
        // captured by reference and must outlive the thread.
        threads_.emplace_back([&cache, html = std::move(html), viewer = std::move(viewer), place, this] {
            try {
                auto markup = cache.Get(html, place, viewer);
                const std::lock_guard lock(lock_);
                answers_.push_back(markup);
            } catch (const std::exception& error) {
                // An exception that left the thread's function would end the whole process, so a
                // failed view is noted by its message.
                const std::lock_guard lock(lock_);
                failures_.emplace_back(error.what());
            }
        });
    }
    void Join() {
        for (std::thread& thread : threads_) thread.join();
        // Joined threads are dropped so that the same object can ask and join again, while its
        // answers go on adding up.
        threads_.clear();
    }
    std::vector<std::shared_ptr<const FramedForeignHtml>> answers_;
    std::vector<std::string> failures_;

private:
    std::mutex lock_;
    std::vector<std::thread> threads_;
};

TEST(ForeignHtmlCacheTest, AContentIsSanitizedOnceForEveryViewOfItsPlace) {
    HeldSanitizer sanitizer;
    sanitizer.ReleaseAll();
    ForeignHtmlCache cache({}, sanitizer.Function());
    const auto first = cache.Get("a & b", kPlace, "alice");
    EXPECT_EQ(first->escapedMarkup, HtmlAttributes::EscapeValue("<p>a & b</p>"));
    // Compares the pointers: bob gets the very object made for alice, not an equal copy.
    EXPECT_EQ(cache.Get("a & b", kPlace, "bob"), first);
    // Another base address, other origins or other bytes are another markup.
    cache.Get("a & b", {kPlace.ownOrigins, "http://reports.example:52380/ReportFiles/7/", {}}, "bob");
    cache.Get("a & b", {{"http://other.example"}, "", {}}, "bob");
    cache.Get("a & c", kPlace, "bob");
    const ForeignHtmlCache::State state = cache.Now();
    EXPECT_EQ(state.sanitized, 4u);
    EXPECT_EQ(state.shared, 1u);
    EXPECT_EQ(state.entries, 4u);
    // The host of the base address (the host a request reached the server
    // by) makes no new markup: only its path is read.
    EXPECT_EQ(cache.Get("a & b", {kPlace.ownOrigins, "http://another.name:1/ReportFiles/7/", {}}, "eve")->escapedMarkup,
              first->escapedMarkup);
    EXPECT_EQ(cache.Now().sanitized, 4u);
    // Content whose files are read beside it is sanitized at every view
    // without a version of the files, and kept by the version with one.
    const auto none = [](std::string_view) { return std::string(); };
    const ForeignHtmlPlace withFiles{kPlace.ownOrigins, "", none};
    cache.Get("a & b", withFiles, "bob");
    cache.Get("a & b", withFiles, "bob");
    // Both views ran, 4 + 2, and neither markup was kept, so the entries stay at 4.
    EXPECT_EQ(cache.Now().sanitized, 6u);
    EXPECT_EQ(cache.Now().entries, 4u);
    const ForeignHtmlPlace versioned{kPlace.ownOrigins, "", none, "files 1"};
    const auto kept = cache.Get("a & b", versioned, "bob");
    EXPECT_EQ(cache.Get("a & b", versioned, "alice"), kept);
    EXPECT_EQ(cache.Now().sanitized, 7u);
    EXPECT_NE(cache.Get("a & b", {kPlace.ownOrigins, "", none, "files 2"}, "bob"), kept);
    EXPECT_EQ(cache.Now().sanitized, 8u);
    EXPECT_EQ(cache.Now().entries, 6u);
}

TEST(ForeignHtmlCacheTest, ViewsAtOnceOfOneContentWaitForOneRun) {
    HeldSanitizer sanitizer;
    ForeignHtmlCache cache({}, sanitizer.Function());
    Views views;
    for (int i = 0; i < 16; ++i) views.Ask(cache, "the largest import", "reader");
    // One view runs and the 15 others wait on its job; releasing only now makes sure they share a
    // run in progress and not a kept entry.
    ASSERT_TRUE(WaitFor(cache, [](const auto& state) { return state.runs == 1 && state.viewsWaiting == 15; }));
    sanitizer.ReleaseAll();
    views.Join();
    ASSERT_EQ(views.answers_.size(), 16u);
    for (const auto& answer : views.answers_) EXPECT_EQ(answer, views.answers_.front());
    EXPECT_EQ(cache.Now().sanitized, 1u);
    EXPECT_EQ(sanitizer.Given().size(), 1u);
}

// At most the runs allowed at once, and within the bytes allowed among
// them; a content larger than those bytes runs alone; every view answered.
TEST(ForeignHtmlCacheTest, RunsAtOnceStayWithinTheirBounds) {
    HeldSanitizer sanitizer;
    // One MiB of markup, two runs, 100 bytes among the runs. The contents here are 9 bytes each,
    // so the number of runs is what binds.
    ForeignHtmlCache cache({1 << 20, 2, 100}, sanitizer.Function());
    Views views;
    for (int i = 0; i < 8; ++i) views.Ask(cache, "content " + std::to_string(i), "viewer " + std::to_string(i));
    ASSERT_TRUE(WaitFor(cache, [](const auto& state) { return state.runs == 2 && state.viewsWaiting == 6; }));
    EXPECT_EQ(cache.Now().mostRunsAtOnce, 2u);
    sanitizer.ReleaseAll();
    views.Join();
    EXPECT_EQ(views.answers_.size(), 8u);
    EXPECT_EQ(cache.Now().mostRunsAtOnce, 2u);

    HeldSanitizer large;
    ForeignHtmlCache bytes({1 << 20, 2, 100}, large.Function());
    views.Ask(bytes, std::string(60, 'x'), "a");
    views.Ask(bytes, std::string(60, 'y'), "b");
    views.Ask(bytes, std::string(500, 'z'), "c");
    // Whichever content comes first runs alone: 60 + 60 = 120 and 60 + 500 = 560 both pass 100.
    // The 500 bytes start only when no other run is going.
    ASSERT_TRUE(WaitFor(bytes, [](const auto& state) { return state.runs == 1 && state.viewsWaiting == 2; }));
    large.ReleaseAll();
    views.Join();
    // The 8 answers of the first cache and the 3 of this one.
    EXPECT_EQ(views.answers_.size(), 11u);
    EXPECT_EQ(bytes.Now().mostRunsAtOnce, 1u);
}

// The views that wait for runs of their own hold their contents up to the
// bytes allowed in all; the others set theirs aside until their turn, and
// each is sanitized as it came.
TEST(ForeignHtmlCacheTest, WaitingViewsHoldTheirContentsWithinTheirBound) {
    HeldSanitizer sanitizer;
    ForeignHtmlCache cache({1 << 20, 1, 1 << 20, 250}, sanitizer.Function());
    Views views;
    std::vector<std::string> contents;
    for (char letter = 'a'; letter <= 'f'; ++letter) contents.emplace_back(100, letter);
    views.Ask(cache, contents[0], "viewer a");
    // The first view must be running before the others ask, since a running view's content does
    // not count among the waiting bytes.
    ASSERT_TRUE(WaitFor(cache, [](const auto& state) { return state.runs == 1; }));
    for (std::size_t i = 1; i < contents.size(); ++i) views.Ask(cache, contents[i], "viewer " + contents[i]);
    ASSERT_TRUE(WaitFor(cache, [](const auto& state) { return state.viewsWaiting == 5; }));
    // Two views hold 100 bytes each; a third would make 300, past 250, so it and the two after it
    // go to files. A view counts as waiting only once its file is written, so both numbers are
    // settled by now.
    EXPECT_EQ(cache.Now().waitingBytes, 200u);
    EXPECT_EQ(cache.Now().setAside, 3u);
    sanitizer.ReleaseAll();
    views.Join();
    EXPECT_EQ(cache.Now().waitingBytes, 0u);
    std::vector<std::string> given = sanitizer.Given();
    // The five views queue in no fixed order, so the contents are compared sorted; equality also
    // shows that those set aside came back whole.
    std::sort(given.begin(), given.end());
    EXPECT_EQ(given, contents);
    ASSERT_EQ(views.answers_.size(), contents.size());
}

// One viewer's many views do not hold another's behind them all: the runs
// go to the waiting viewers in turns.
TEST(ForeignHtmlCacheTest, WaitingViewersTakeTurns) {
    HeldSanitizer sanitizer;
    ForeignHtmlCache cache({1 << 20, 1, 1 << 20}, sanitizer.Function());
    Views views;
    views.Ask(cache, "A1", "alice");
    ASSERT_TRUE(WaitFor(cache, [](const auto& state) { return state.runs == 1; }));
    for (std::size_t i = 2; i <= 4; ++i) {
        views.Ask(cache, "A" + std::to_string(i), "alice");
        // Waiting for each view to be queued before asking the next fixes the order within alice's
        // queue.
        ASSERT_TRUE(WaitFor(cache, [i](const auto& state) { return state.viewsWaiting == i - 1; }));
    }
    views.Ask(cache, "B1", "bob");
    ASSERT_TRUE(WaitFor(cache, [](const auto& state) { return state.viewsWaiting == 4; }));
    for (std::uint64_t done = 1; done <= 5; ++done) {
        sanitizer.Release();
        ASSERT_TRUE(WaitFor(cache, [done](const auto& state) { return state.sanitized == done; }));
    }
    views.Join();
    // A1 left alice's queue when it started, so A2 put her back in the turns, ahead of bob. After
    // A2 she goes behind him, B1 runs, and then A3 and A4 follow.
    EXPECT_EQ(sanitizer.Given(), (std::vector<std::string>{"A1", "A2", "B1", "A3", "A4"}));
}

TEST(ForeignHtmlCacheTest, TheLeastRecentlyShownGoFirstWithinTheBytes) {
    HeldSanitizer sanitizer;
    sanitizer.ReleaseAll();
    // Room for two entries of this size.
    const std::size_t entry = HtmlAttributes::EscapeValue("<p>one</p>").size() + 256;
    ForeignHtmlCache cache({2 * entry + 10, 2, 1 << 20}, sanitizer.Function());
    cache.Get("one", kPlace, "a");
    cache.Get("two", kPlace, "a");
    // Showing "one" again moves it to the front, so "six" pushes out "two".
    cache.Get("one", kPlace, "a");
    cache.Get("six", kPlace, "a");
    EXPECT_EQ(cache.Now().entries, 2u);
    EXPECT_LE(cache.Now().bytes, 2 * entry + 10);
    cache.Get("one", kPlace, "a");
    EXPECT_EQ(cache.Now().sanitized, 3u) << "one stays, two went";
    cache.Get("two", kPlace, "a");
    EXPECT_EQ(cache.Now().sanitized, 4u);
    // A markup larger than all the bytes is shown and not kept.
    const std::string large(3 * entry, 'x');
    EXPECT_NE(cache.Get(large, kPlace, "a"), nullptr);
    // Keep turns the large markup away before it gives up any entry, so the two kept ones stay.
    EXPECT_EQ(cache.Now().entries, 2u);
}

TEST(ForeignHtmlCacheTest, AFailedRunFailsItsViewsAndIsNotKept) {
    HeldSanitizer sanitizer;
    ForeignHtmlCache cache({}, sanitizer.Function());
    Views views;
    for (int i = 0; i < 3; ++i) views.Ask(cache, "fails", "reader");
    ASSERT_TRUE(WaitFor(cache, [](const auto& state) { return state.runs == 1 && state.viewsWaiting == 2; }));
    sanitizer.ReleaseAll();
    views.Join();
    EXPECT_EQ(views.failures_.size(), 3u);
    // The failed job is no longer pending and left no entry, so this view starts a run of its own,
    // with a permit left over from ReleaseAll.
    EXPECT_THROW(cache.Get("fails", kPlace, "reader"), std::runtime_error);
    EXPECT_EQ(cache.Now().sanitized, 2u);
    // A failed run gives its place back too, else later views would wait for it forever.
    EXPECT_EQ(cache.Now().runs, 0u);
}

TEST(ForeignHtmlCacheTest, TheServersCacheGivesTheSanitizedMarkupEscaped) {
    const std::string html = "<p onclick=\"x()\">a \"quote\"</p><script>s()</script>";
    const auto framed = SanitizeForeignHtmlForFrame(html, kPlace, "reader");
    EXPECT_EQ(framed->escapedMarkup, HtmlAttributes::EscapeValue(SanitizeForeignHtml(html, kPlace).markup));
    EXPECT_TRUE(framed->scriptsLeftOut);
    // The viewer decides only the turn and is no part of the key, so another reader gets the same
    // object.
    EXPECT_EQ(SanitizeForeignHtmlForFrame(html, kPlace, "another"), framed);
    EXPECT_FALSE(SanitizeForeignHtmlForFrame("<p>plain</p>", kPlace, "reader")->scriptsLeftOut);
}

}  // namespace
