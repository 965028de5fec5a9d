// The store-walk handle's stepping over real sessions of a generated
// deployment (the same database under two names, the second loaded only
// when a case asks): a cursor of its own that yields the numbers 0 to 4 in
// each database, some of them hidden, shows which databases and items a
// handle stands on, that an unloaded or excluded database is passed over,
// that an end stays the end, and how handles compare.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/SessionDataContext.h"
#include "WebReports/Data/Sessions/SessionGlobalState.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Pages/ReportPagesTesting/ReportPagesDeployment.h"

namespace {

using namespace report_pages_test;

// The numbers 0 to 4 of every database; visible as the predicate says.
class number_iterator_interface : public webreports_iterator_interface<int, int> {
public:
    using Visible = std::function<bool(std::int32_t database, int number)>;
    explicit number_iterator_interface(Visible visible) : visible_(std::move(visible)) {}

    void Begin(WebReportsDataContext&, std::int32_t, WebReportsSession&, const int&) override { current_ = 0; }
    void Seek(WebReportsDataContext&, std::int32_t, WebReportsSession&, const int& key) override {
        current_ = key >= 0 && key < 5 ? key : 5;
    }
    void Mark(StoreLoadFlags& flags) const override { flags[StoreFlag::Computers] = true; }
    bool Equals(const webreports_iterator_interface& other) const override { return this == &other; }
    void Next() override { ++current_; }
    bool AtEnd() const override { return current_ >= 5; }
    bool IsVisibleToUser(WebReportsDataContext&, std::int32_t database, WebReportsSession&, const int&) override {
        return visible_(database, current_);
    }
    const int& Current() const override { return current_; }

private:
    Visible visible_;
    int current_ = 5;
};

using NumberHandle = WebReportsIterator<number_iterator_interface>;

class StoreIteratorTest : public ReportPagesTest {
protected:
    std::unique_ptr<SessionDataContext> Context() {
        auto context = std::make_unique<SessionDataContext>(D().State(), nullptr);
        context->SetUser("admin", "key-walk");
        context->GetRestrictionFilter().GetDatabases().IncludeAll();
        context->GetReportFilter().GetDatabases().IncludeAll();
        return context;
    }
    static NumberHandle Begin(WebReportsDataContext& context, number_iterator_interface::Visible visible) {
        return NumberHandle::BeginOverAll(context, std::make_shared<number_iterator_interface>(std::move(visible)), 0);
    }
    static std::vector<std::pair<std::int32_t, int>> Walk(NumberHandle handle) {
        std::vector<std::pair<std::int32_t, int>> items;
        for (; !(handle == WebReportsDataContext::EndByNumericID()); handle.Advance())
            items.emplace_back(handle.GetDatabaseID(), *handle);
        return items;
    }
};

TEST_F(StoreIteratorTest, WalksUsableDatabasesAndVisibleItems) {
    const auto even = [](std::int32_t, int number) { return number % 2 == 0; };
    using Items = std::vector<std::pair<std::int32_t, int>>;
    {
        // The second database is connected but not loaded: it is passed over.
        D().ConnectCopy("Copy", false);
        auto context = Context();
        EXPECT_EQ(Walk(Begin(*context, even)), (Items{{0, 0}, {0, 2}, {0, 4}}));
    }
    D().ConnectCopy("Copy", true);
    auto context = Context();
    EXPECT_EQ(Walk(Begin(*context, even)), (Items{{0, 0}, {0, 2}, {0, 4}, {1, 0}, {1, 2}, {1, 4}}));
    // A database whose items are all hidden, and a hidden first item.
    EXPECT_EQ(Walk(Begin(*context, [](std::int32_t database, int number) { return database == 1 && number > 0; })),
              (Items{{1, 1}, {1, 2}, {1, 3}, {1, 4}}));
    EXPECT_TRUE(Begin(*context, [](std::int32_t, int) { return false; }).AtEnd());

    // The report filter's database part leaves a database out; leaving both
    // out gives a handle at its end at once.
    context->GetReportFilter().GetDatabases().Exclude(0);
    EXPECT_EQ(Walk(Begin(*context, even)), (Items{{1, 0}, {1, 2}, {1, 4}}));
    context->GetRestrictionFilter().GetDatabases().Exclude(1);
    NumberHandle none = Begin(*context, even);
    EXPECT_TRUE(none.AtEnd());
    EXPECT_EQ(none.GetDatabaseID(), -1);
    EXPECT_TRUE(none == WebReportsDataContext::EndByPatchelID()) << "any end handle ends any walk";
    none.Advance();
    EXPECT_TRUE(none.AtEnd()) << "an end stays the end";
}

TEST_F(StoreIteratorTest, FindsSkipsAndCompares) {
    if (D().State().GetDatabaseID("Copy") == -1) D().ConnectCopy("Copy", true);
    auto context = Context();
    const auto all = [](std::int32_t, int) { return true; };
    // A find in one database stands on the item or is at its end; it never
    // moves on to another database.
    const NumberHandle found =
        NumberHandle::FindInDatabase(*context, std::make_shared<number_iterator_interface>(all), 3, 0);
    ASSERT_FALSE(found.AtEnd());
    EXPECT_EQ(*found, 3);
    EXPECT_TRUE(NumberHandle::FindInDatabase(*context, std::make_shared<number_iterator_interface>(all), 9, 0).AtEnd());
    EXPECT_TRUE(NumberHandle::FindInDatabase(*context, std::make_shared<number_iterator_interface>(all), 3, 7).AtEnd());
    // Skipping the rest of a database leaves it at the next advance.
    NumberHandle skipping = Begin(*context, all);
    skipping.SkipDatabase();
    skipping.Advance();
    EXPECT_EQ(skipping.GetDatabaseID(), 1);
    EXPECT_EQ(*skipping, 0);

    // Two handles on the same database entry are equal only with the same
    // cursor object; a copy shares the cursor, so stepping one steps both.
    NumberHandle first = Begin(*context, all);
    const NumberHandle second = Begin(*context, all);
    EXPECT_FALSE(first == second);
    NumberHandle copy = first;
    EXPECT_TRUE(copy == first);
    const NumberHandle before = first.PostIncrement();
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(*before, 1) << "the copy shares the cursor";
    EXPECT_FALSE(first == WebReportsDataContext::EndByNumericID());
}

TEST_F(StoreIteratorTest, StepsAtTheEdgesAndHoldsTheSessionsOnlyWhileAHandleLives) {
    if (D().State().GetDatabaseID("Copy") == -1) D().ConnectCopy("Copy", true);
    auto context = Context();
    using Items = std::vector<std::pair<std::int32_t, int>>;
    const auto all = [](std::int32_t, int) { return true; };
    const auto odd = [](std::int32_t, int number) { return number % 2 == 1; };
    const auto in = [&](std::int32_t database, number_iterator_interface::Visible visible) {
        return NumberHandle::BeginInDatabase(*context, std::make_shared<number_iterator_interface>(visible), 0,
                                             database);
    };
    // Begun in one database, a walk goes on through the later ones; begun in
    // the last, it ends with it; begun in none, it is at its end.
    EXPECT_EQ(Walk(in(0, odd)), (Items{{0, 1}, {0, 3}, {1, 1}, {1, 3}}));
    EXPECT_EQ(Walk(in(1, odd)), (Items{{1, 1}, {1, 3}}));
    EXPECT_TRUE(in(7, all).AtEnd());
    // A find of an item the user may not see is at its end.
    EXPECT_TRUE(NumberHandle::FindInDatabase(*context, std::make_shared<number_iterator_interface>(odd), 2, 0).AtEnd());
    // Skipping the rest of the last database ends the walk.
    {
        NumberHandle last = in(1, all);
        last.SkipDatabase();
        last.Advance();
        EXPECT_TRUE(last.AtEnd());
    }

    // The read hold on the sessions lives from a handle's making to the end
    // of its last copy, so a page that drops its handles after its walk
    // keeps no writer of the sessions waiting.
    const SessionsLock& lock = D().State().GetSessionsLock();
    EXPECT_FALSE(lock.IsHeldByThisThread());
    {
        std::optional<NumberHandle> walk(Begin(*context, all));
        EXPECT_TRUE(lock.IsHeldByThisThread());
        const NumberHandle copy = *walk;
        walk.reset();
        EXPECT_TRUE(lock.IsHeldByThisThread()) << "the copy keeps the hold";
    }
    EXPECT_FALSE(lock.IsHeldByThisThread());
}

}  // namespace
