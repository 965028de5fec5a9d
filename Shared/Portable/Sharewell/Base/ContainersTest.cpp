/*
 * Exercises the small containers: a list with a built-in cursor, two stacks and two tables that
 * number texts. The tests fix what callers depend on, such as the order of walking and
 * destruction, stable addresses, the exceptions raised on empty or out-of-range access, and how
 * numbers are given out. Element types that count references, record their destruction or fail to
 * copy make ownership visible.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Sharewell/Base/BlockStack.h"
#include "Sharewell/Base/ListPL.h"
#include "Sharewell/Base/NameNumberTable.h"
#include "Sharewell/Base/Pair.h"
#include "Sharewell/Base/StackPL.h"
#include "Sharewell/Base/StringIndexTable.h"

namespace {

// Takes the list by non-const reference because the cursor is part of the list. Rewinding first
// makes the result independent of earlier walks.
std::vector<std::string> Walk(ListPL<std::string>& list) {
    std::vector<std::string> seen;
    list.Rewind();
    while (list.HasMore()) seen.push_back(list.Next());
    return seen;
}

TEST(ListPL, AppendCopiesAtTheTailAndWalksFromTheHead) {
    ListPL<std::string> list;
    std::string text = "one";
    std::string& stored = list.Append(text);
    // Changing the source afterwards shows that the list holds its own copy, which the returned
    // reference names.
    text = "changed";
    list.Append("two");
    list.Append("three");
    EXPECT_EQ(stored, "one");
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.Head(), "one");
    EXPECT_EQ(list.Tail(), "three");
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"one", "two", "three"}));
    // Rewind starts the walk again from the head.
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"one", "two", "three"}));
}

TEST(ListPL, WalkingPastTheEndThrows) {
    ListPL<int> list;
    EXPECT_THROW(list.Next(), NoMoreItemsException);
    list.Append(7);
    EXPECT_EQ(list.Next(), 7);  // a list filled from empty starts at its head
    try {
        list.Next();
        FAIL() << "walked past the end";
    } catch (const NoMoreItemsException& e) {
        EXPECT_STREQ(e.what(), "A ListPL iterator walked off the end of the list.");
    }
    // Running off the end does not spoil the list; after a rewind it can be walked again.
    list.Rewind();
    EXPECT_EQ(list.Next(), 7);
}

TEST(ListPL, EmptyListHasNoHeadOrTail) {
    ListPL<int> list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_THROW(list.Head(), NoMoreItemsException);
    EXPECT_THROW(list.Tail(), NoMoreItemsException);
}

TEST(ListPL, RemoveAllResetsEverything) {
    ListPL<std::string> list;
    list.Append("a");
    list.Append("b");
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_FALSE(list.HasMore());
    // Appending after RemoveAll shows that no old head, tail or cursor is left over.
    list.Append("c");
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"c"}));
}

TEST(ListPL, CopiesAreIndependentAndMovesTakeTheNodes) {
    ListPL<Pair<std::string, std::string>> list;
    list.Append({"name", "value"});
    list.Append({"other", ""});
    ListPL<Pair<std::string, std::string>> copy(list);
    // Edits the copy only, so a node shared with the source would show up in the next check.
    copy.Head().second = "edited";
    EXPECT_EQ(list.Head().second, "value");

    ListPL<Pair<std::string, std::string>> moved(std::move(copy));
    EXPECT_EQ(moved.GetCount(), 2u);
    EXPECT_EQ(moved.Head().second, "edited");

    // The source is a named object, so this is a copy assignment, and it replaces the two elements
    // already there.
    list = moved;
    EXPECT_EQ(list.Head().second, "edited");
    std::vector<std::string> names;
    for (const auto& pair : list) names.push_back(pair.first);
    EXPECT_EQ(names, (std::vector<std::string>{"name", "other"}));
}

// A subclass overriding the virtual operations sees them called.
TEST(ListPL, AppendIsVirtual) {
    struct CountingList : ListPL<int> {
        int appends = 0;
        int& Append(const int& element) override {
            ++appends;
            // The qualified name calls the base version directly; an unqualified call would
            // recurse into this override.
            return ListPL<int>::Append(element);
        }
    };
    CountingList counting;
    // Appending through the base reference makes the count depend on virtual dispatch.
    ListPL<int>& list = counting;
    list.Append(1);
    list.Append(2);
    EXPECT_EQ(counting.appends, 2);
}

TEST(StackPL, PushPopLastInFirstOut) {
    StackPL<std::string> stack;
    stack.Push("bottom");
    stack.Push("top");
    EXPECT_EQ(stack.GetCount(), 2u);
    EXPECT_EQ(stack.Top(), "top");
    EXPECT_EQ(stack.Pop(), "top");
    EXPECT_EQ(stack.Pop(), "bottom");
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(StackPL, EmptyStackThrows) {
    StackPL<int> stack;
    EXPECT_THROW(stack.Top(), EmptyStackPLException);
    try {
        stack.Pop();
        FAIL() << "popped an empty stack";
    } catch (const EmptyStackPLException& e) {
        EXPECT_STREQ(e.what(), "An attempt was made to access the top member of an empty StackPL.");
    }
}

TEST(StackPL, DestructorFreesEveryEntry) {
    auto shared = std::make_shared<int>(1);
    {
        StackPL<std::shared_ptr<int>> stack;
        for (int i = 0; i < 5; ++i) stack.Push(shared);
        // Five copies in the stack plus the local pointer make 6; after the scope only the local
        // one is left.
        EXPECT_EQ(shared.use_count(), 6);
    }
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(BlockStack, ElementsKeepTheirAddressesAsTheStackGrows) {
    BlockStack<std::string> stack(2);
    std::vector<const std::string*> addresses;
    // Keeps the address of each element as it is pushed. Storage that moved its elements while
    // growing would break the comparison below.
    for (int i = 0; i < 100; ++i) addresses.push_back(&stack.Push(std::to_string(i)));
    ASSERT_EQ(stack.GetCount(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(stack.ElementAt(i), std::to_string(i));
        EXPECT_EQ(&stack.ElementAt(i), addresses[i]);
    }
    EXPECT_EQ(stack.Top(), "99");
}

TEST(BlockStack, PopAndBounds) {
    BlockStack<int> stack(1);
    EXPECT_THROW(stack.Pop(), EmptyStackPLException);
    EXPECT_THROW(stack.ElementAt(0), BlockStackIndexOutOfRange);
    stack.Push(10);
    stack.Push(20);
    stack.Push(30);
    stack.Pop();
    EXPECT_EQ(stack.GetCount(), 2u);
    // Two elements are left, so index 2 is out of range although that position was filled before
    // the pop.
    EXPECT_THROW(stack.ElementAt(2), BlockStackIndexOutOfRange);
    stack.Push(40);  // reuses the popped slot
    EXPECT_EQ(stack.ElementAt(2), 40);
}

TEST(BlockStack, DestroysElementsLastFirst) {
    std::vector<int> order;
    struct Recorder {
        std::vector<int>* order;
        int id;
        Recorder(std::vector<int>* o, int i) : order(o), id(i) {}
        // Leaves -1 in the source, so each id is recorded once, by the object that holds it last.
        Recorder(Recorder&& other) noexcept : order(other.order), id(std::exchange(other.id, -1)) {}
        ~Recorder() {
            if (id >= 0) order->push_back(id);  // a moved-from shell records nothing
        }
    };
    {
        BlockStack<Recorder> stack(2);
        // The temporary dies at the end of each push. Its id has been moved out by then, so only
        // the stack's own elements reach the list.
        for (int i = 0; i < 5; ++i) stack.Push(Recorder(&order, i));
    }
    EXPECT_EQ(order, (std::vector<int>{4, 3, 2, 1, 0}));
}

TEST(BlockStack, AThrowingCopyLeavesTheCountAlone) {
    struct Fragile {
        bool fail = false;
        Fragile() = default;
        // Declaring a copy constructor suppresses the implicit move, so pushing a temporary copies
        // as well; that succeeds while fail is false.
        Fragile(const Fragile& other) : fail(other.fail) {
            if (other.fail) throw std::runtime_error("copy failed");
        }
    };
    BlockStack<Fragile> stack(1);
    stack.Push(Fragile{});
    Fragile bad;
    bad.fail = true;
    // The constructor throws before the element exists, so the count must stay at the one good
    // element.
    EXPECT_THROW(stack.Push(bad), std::runtime_error);
    EXPECT_EQ(stack.GetCount(), 1u);
}

TEST(NameNumberTable, NumbersNamesBothWays) {
    NameNumberTable table;
    EXPECT_EQ(table.Add("alpha"), 0);
    EXPECT_EQ(table.Add("beta"), 1);
    EXPECT_EQ(table.NumberOf("alpha"), 0);
    EXPECT_EQ(table.NumberOf("beta"), 1);
    EXPECT_EQ(table.NumberOf("gamma"), -1);
    EXPECT_EQ(table.NameOf(1), "beta");
    EXPECT_EQ(table.NameOf(7), "");
    // A number that was never given out yields an empty name and no exception, below the range as
    // well as above it.
    EXPECT_EQ(table.NameOf(-1), "");

    table.Remove(0);
    EXPECT_EQ(table.NumberOf("alpha"), -1);
    EXPECT_EQ(table.NameOf(0), "");
    // The counter never goes back: a name that returns gets a new number.
    EXPECT_EQ(table.Add("alpha"), 2);
    table.Remove(99);  // unknown numbers are ignored
    // "beta" under 1 and the returned "alpha" under 2; number 0 stays unused.
    EXPECT_EQ(table.GetCount(), 2u);
}

TEST(NameNumberTable, AddingAPresentNameMovesItToTheNewNumber) {
    NameNumberTable table;
    table.Add("db");
    // The second Add takes number 1 and releases 0, so the name is never listed under two numbers.
    EXPECT_EQ(table.Add("db"), 1);
    EXPECT_EQ(table.NumberOf("db"), 1);
    EXPECT_EQ(table.NameOf(0), "");
    EXPECT_EQ(table.NameOf(1), "db");
}

TEST(StringIndexTable, NumbersTextsInOrderOfAdding) {
    StringIndexTable table;
    EXPECT_EQ(table.Find("source"), -1);
    EXPECT_EQ(table.Add("source"), 0);
    EXPECT_EQ(table.Add("other"), 1);
    EXPECT_EQ(table.Find("source"), 0);
    EXPECT_EQ(table.Find("other"), 1);
    EXPECT_EQ(table.GetText(1), "other");
    EXPECT_EQ(table.GetText(2), "");
    EXPECT_EQ(table.GetText(-1), "");
    // Add does not look for the text: it takes a new number, Find keeps the first.
    EXPECT_EQ(table.Add("source"), 2);
    EXPECT_EQ(table.Find("source"), 0);
    EXPECT_EQ(table.GetText(2), "source");
    // The repeated text counts too, so this is the quantity of numbers given out, not of different
    // texts.
    EXPECT_EQ(table.GetCount(), 3);
}

}  // namespace
