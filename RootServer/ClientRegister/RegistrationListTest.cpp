// The registration list: its file lines, loading (set-aside files, corrupt
// lines, the interrupted write), writing with the permanent expiry, the
// change counter, registrations with their computer ids and collisions, the
// relay tree and the address notifications go to.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "RootServer/ClientRegister/ClientRegisterTestSupport.h"
#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/CaseName.h"

namespace {

using namespace clientregister_test;

std::uint32_t Now() { return static_cast<std::uint32_t>(std::time(nullptr)); }

// ---- Lines ----

struct LineCase {
    const char* line;
    bool valid;
    ClientRegistrationListItem item;
};

ClientRegistrationListItem Item(std::uint64_t id, std::uint32_t address, std::uint32_t time) {
    ClientRegistrationListItem item;
    item.computerID = id;
    item.address = address;
    item.registrationTime = time;
    return item;
}

TEST(RegistrationLine, ReadsWhatTheFileMayHold) {
    ClientRegistrationListItem full = Item(42, Address(10, 1, 2, 3), 1700000000);
    full.throughRelay = true;
    full.registrationSequence = 7;
    full.resendPending = true;
    full.reportSequence = 9;
    full.isRelay = true;
    full.parentID = 18446744073709551615ull;
    full.originServer = 3;
    full.originSequence = 12;
    full.canHandleMVPings = true;
    full.resendArgument2 = 11;
    ClientRegistrationListItem flags = Item(5, Address(1, 2, 3, 4), 6);
    flags.resendPending = true;
    flags.isRelay = true;
    flags.canHandleMVPings = true;

    const LineCase cases[] = {
        {"42\tRelay:10.1.2.3\t1700000000\t7\t1\t9\t1\t18446744073709551615\t3\t12\t1\t11", true, full},
        {"77\t192.168.0.1\t100", true, Item(77, Address(192, 168, 0, 1), 100)},
        {"77\t192.168.0.1\t100\t\t\t\t\t\t\t\t\t", true, Item(77, Address(192, 168, 0, 1), 100)},
        {"5\t1.2.3.4\t6\t0\t2\t0\t9\t0\t0\t0\t4\t0", true, flags},
        {"77\trelay:192.168.0.1\t100", false, {}},
        {"77\t192.168.0\t100", false, {}},
        {"77\t192.168.0.256\t100", false, {}},
        {"77\t0192.168.000.001\t100", false, {}},
        {"77\t192.168.0.1", false, {}},
        {"x7\t192.168.0.1\t100", false, {}},
        {"18446744073709551616\t1.1.1.1\t100", false, {}},
        {"1\t1.1.1.1\t4294967296", false, {}},
        {"1\t1.1.1.1\t5\t-1", false, {}},
        {"1\t1.1.1.1\t5\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0", false, {}},
        {"", false, {}},
    };
    for (const LineCase& c : cases) {
        ClientRegistrationListItem item;
        EXPECT_EQ(ParseRegistrationLine(ConstData(c.line), item), c.valid) << c.line;
        if (c.valid) {
            EXPECT_EQ(item, c.item) << c.line;
        }
    }
}

TEST(RegistrationLine, WritesAllTwelveFieldsAndReadsThemBack) {
    ClientRegistrationListItem item = Item(4294967301ull, Address(127, 0, 0, 9), 1234);
    item.throughRelay = true;
    item.registrationSequence = 0xFFFFFFFFu;
    item.reportSequence = 88;
    item.parentID = 17;
    item.originServer = 2;
    item.originSequence = 99999999999ull;
    item.resendArgument2 = 4;
    std::string line;
    AppendRegistrationLine(line, item);
    EXPECT_EQ(line, "4294967301\tRelay:127.0.0.9\t1234\t4294967295\t0\t88\t0\t17\t2\t99999999999\t0\t4\n");
    ClientRegistrationListItem back;
    ASSERT_TRUE(ParseRegistrationLine(ConstData(line.substr(0, line.size() - 1)), back));
    EXPECT_EQ(back, item);
}

// ---- The list and its file ----

class RegistrationListTest : public ::testing::Test {
protected:
    std::unique_ptr<ClientRegistrationList> MakeList() {
        return std::make_unique<ClientRegistrationList>(ClientRegisterConfiguration());
    }

    ClientRegisterRoot root_;
};

TEST_F(RegistrationListTest, MissingFileGivesAnEmptyListAndAWriteCreatesIt) {
    auto list = MakeList();
    EXPECT_EQ(list->Size(), 0u);
    std::uint64_t id = 0;
    list->Register(id, 0, false, false, Address(10, 0, 0, 1), 1, false);
    list->WriteIfLoaded();
    const std::string text = ReadText(root_.ListPath());
    EXPECT_EQ(text.rfind(std::to_string(id) + "\t10.0.0.1\t", 0), 0u) << text;
    EXPECT_FALSE(std::filesystem::exists(root_.TemporaryPath()));
}

TEST_F(RegistrationListTest, WritesInComputerIdOrderAndLoadsEveryFieldBack) {
    const std::uint32_t now = Now();
    WriteText(root_.ListPath(), std::to_string(30) + "\t10.0.0.3\t" + std::to_string(now) +
                                    "\t3\t1\t33\t1\t0\t0\t5\t1\t6\n" + std::to_string(10) + "\tRelay:10.0.0.1\t" +
                                    std::to_string(now) + "\t1\t0\t0\t0\t30\t0\t4\t0\t0\n");
    auto list = MakeList();
    ASSERT_EQ(list->Size(), 2u);
    list->WriteIfLoaded();
    EXPECT_EQ(ReadText(root_.ListPath()), std::to_string(10) + "\tRelay:10.0.0.1\t" + std::to_string(now) +
                                              "\t1\t0\t0\t0\t30\t0\t4\t0\t0\n" + std::to_string(30) + "\t10.0.0.3\t" +
                                              std::to_string(now) + "\t3\t1\t33\t1\t0\t0\t5\t1\t6\n");
    EXPECT_EQ(list->GetChildCount(30), 1u);
    EXPECT_EQ(list->GetChildRelayCount(30), 0u);
}

TEST_F(RegistrationListTest, RepeatedComputerIdSetsTheFileAsideAndStartsEmpty) {
    const std::string text = "5\t1.1.1.1\t100\n5\t1.1.1.2\t200\n";
    WriteText(root_.ListPath(), text);
    EXPECT_THROW(MakeList(), ValueInsertedTwiceIntoValueDeletableMultimap);
    EXPECT_FALSE(std::filesystem::exists(root_.ListPath()));
    EXPECT_EQ(ReadText(root_.InvalidPath()), text);
    EXPECT_EQ(MakeList()->Size(), 0u);
}

TEST_F(RegistrationListTest, CorruptLinesAreCountedSetAsideAndTheGoodOnesWrittenBack) {
    const std::uint32_t now = Now();
    const std::string good = "8\t10.0.0.8\t" + std::to_string(now) + "\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";
    const std::string text = "oops\n" + good + "9\trelay:10.0.0.9\t5\n";
    WriteText(root_.ListPath(), text);
    try {
        MakeList();
        FAIL() << "the corrupt lines must be reported";
    } catch (const ExceptionPL& e) {
        EXPECT_STREQ(e.what(), "Client registration list had 2 corrupt lines.");
    }
    EXPECT_EQ(ReadText(root_.InvalidPath()), text);
    EXPECT_EQ(ReadText(root_.ListPath()), good);
    // The next use finds a clean list.
    auto list = MakeList();
    ClientRegistrationListItem item;
    EXPECT_TRUE(list->GetItem(8, item));
    EXPECT_EQ(list->Size(), 1u);
}

TEST_F(RegistrationListTest, LeftoverTemporaryFileIsTakenAsTheList) {
    WriteText(root_.TemporaryPath(), "12\t10.0.0.12\t100\n");
    auto list = MakeList();
    ClientRegistrationListItem item;
    EXPECT_TRUE(list->GetItem(12, item));
    EXPECT_TRUE(std::filesystem::exists(root_.ListPath()));
    EXPECT_FALSE(std::filesystem::exists(root_.TemporaryPath()));
}

TEST_F(RegistrationListTest, PermanentExpiryOfThreeDaysLeavesOutRecordsOlderThanFifteen) {
    SetSetting("PermanentExpirationPeriodDays", "3");
    const std::uint32_t now = Now();
    const std::uint32_t day = 86400;
    WriteText(root_.ListPath(), "1\t1.1.1.1\t" + std::to_string(now - 4 * day) + "\n2\t1.1.1.2\t" +
                                    std::to_string(now - 14 * day) + "\n3\t1.1.1.3\t" + std::to_string(now - 16 * day) +
                                    "\n4\t1.1.1.4\t" + std::to_string(now) + "\n");
    auto list = MakeList();
    list->WriteIfLoaded();
    const std::string text = ReadText(root_.ListPath());
    EXPECT_EQ(text.rfind("1\t", 0), 0u);
    EXPECT_NE(text.find("\n2\t"), std::string::npos);
    EXPECT_EQ(text.find("\n3\t"), std::string::npos);
    EXPECT_NE(text.find("\n4\t"), std::string::npos);
    // Left out of the file, still in memory until the next load.
    EXPECT_EQ(list->Size(), 4u);
}

TEST_F(RegistrationListTest, ChangeCounterGoesOnFromTheNewestOwnChange) {
    SetSetting("ThisServerID", "4");
    SetSetting("ThisServerSequence", "7");
    WriteText(root_.ListPath(), "1\t1.1.1.1\t" + std::to_string(Now()) + "\t0\t0\t0\t0\t0\t4\t41\t0\t0\n" +
                                    "2\t1.1.1.2\t" + std::to_string(Now()) + "\t0\t0\t0\t0\t0\t9\t500\t0\t0\n");
    auto list = MakeList();
    EXPECT_EQ(list->GetChangeCounter(), 41u);
    EXPECT_EQ(list->CopyServerSequenceMap(), (ServerSequenceMap{{4, 41}, {9, 500}}));
    std::uint64_t id = 0;
    list->Register(id, 0, false, false, Address(10, 0, 0, 2), 1, false);
    ClientRegistrationListItem item;
    ASSERT_TRUE(list->GetItem(id, item));
    EXPECT_EQ(item.originServer, 4u);
    EXPECT_EQ(item.originSequence, 42u);
    list->WriteIfLoaded();
    EXPECT_EQ(
        ConfigurationNumber64(2, kClientRegisterSection, kClientRegisterSubsection, "ThisServerSequence", 0).GetValue(),
        42);
}

// ---- Registrations ----

TEST_F(RegistrationListTest, NewComputersGetIdsMarkedWithThisServer) {
    SetSetting("ThisServerID", "261");  // low 8 bits: 5
    auto list = MakeList();
    for (int i = 0; i < 200; ++i) {
        std::uint64_t id = 0;
        list->Register(id, 0, false, false, Address(10, 0, 0, 1), 0, false);
        EXPECT_EQ(id >> 24, 5u);
        EXPECT_NE(id & 0xFFFFFF, 0u);
    }
    EXPECT_EQ(list->Size(), 200u);

    SetSetting("ThisServerID", "0");
    std::uint64_t id = 0;
    list->Register(id, 0, false, false, Address(10, 0, 0, 1), 0, false);
    EXPECT_GT(id, 0u);
    EXPECT_LT(id, 16777216u);
}

struct RegistrationCase {
    const char* name;
    std::uint32_t storedSequence;  // the registration already in the list
    std::uint32_t presentedSequence;
    bool invalidateFirst;
    bool disableCollisionDetection;
    bool accepted;
    bool keepsId;
    std::uint32_t sequenceAfter;  // of the record under the id given back
};

TEST_F(RegistrationListTest, PresentedIdsAreTakenBackRefusedOrReplaced) {
    const RegistrationCase cases[] = {
        {"same sequence is another machine", 5, 5, false, false, false, true, 5},
        {"newer sequence is the same machine", 5, 6, false, false, true, true, 6},
        {"older sequence is another machine", 5, 4, false, false, false, true, 5},
        {"sequence 0 is taken as the same machine", 5, 0, false, false, true, true, 0},
        {"invalidated record gives a new id", 5, 6, true, false, true, false, 0},
        {"invalidated record with sequence 0 keeps the id", 5, 0, true, false, true, true, 0},
        {"collision detection switched off", 5, 5, false, true, true, true, 5},
    };
    for (const RegistrationCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetSetting("DisableCollisionDetection", c.disableCollisionDetection ? "1" : "0");
        std::filesystem::remove(root_.ListPath());
        auto list = MakeList();
        std::uint64_t id = 77;  // not listed: kept as it is
        list->Register(id, 0, false, false, Address(10, 0, 0, 1), c.storedSequence, false);
        ASSERT_EQ(id, 77u);
        list->SetResendReport(77, 10, 20);
        if (c.invalidateFirst) list->Invalidate(77);

        std::uint64_t presented = 77;
        if (!c.accepted) {
            EXPECT_THROW(list->Register(presented, 0, false, false, Address(10, 0, 0, 2), c.presentedSequence, false),
                         InvalidRegistrationSequenceNumber);
            ClientRegistrationListItem item;
            ASSERT_TRUE(list->GetItem(77, item));
            EXPECT_EQ(item.registrationSequence, c.sequenceAfter);
            EXPECT_EQ(item.address, Address(10, 0, 0, 1));
            EXPECT_FALSE(item.resendPending);  // the pending command was handed out all the same
            continue;
        }
        const RegistrationOutcome outcome =
            list->Register(presented, 0, false, false, Address(10, 0, 0, 2), c.presentedSequence, false);
        EXPECT_EQ(presented == 77, c.keepsId);
        EXPECT_TRUE(outcome.resendPending);
        EXPECT_EQ(outcome.reportSequence, 10u);
        EXPECT_EQ(outcome.resendArgument2, 20u);
        ClientRegistrationListItem item;
        ASSERT_TRUE(list->GetItem(presented, item));
        EXPECT_EQ(item.registrationSequence, c.sequenceAfter);
        EXPECT_EQ(item.address, Address(10, 0, 0, 2));
        EXPECT_FALSE(item.resendPending);
        EXPECT_EQ(item.reportSequence, 10u);  // only the pending flag is consumed
        if (!c.keepsId) {
            ClientRegistrationListItem old;
            ASSERT_TRUE(list->GetItem(77, old));
            EXPECT_EQ(old.registrationSequence, kInvalidatedSequenceNumber);
        }
    }
}

TEST_F(RegistrationListTest, ResendCommandKeepsTheLargestSecondArgument) {
    auto list = MakeList();
    std::uint64_t id = 0;
    list->Register(id, 0, false, false, Address(10, 0, 0, 1), 0, false);
    list->SetResendReport(id, 5, 9);
    list->SetResendReport(id, 3, 1);
    list->SetResendReport(999, 1, 1);  // not listed: ignored
    ClientRegistrationListItem item;
    ASSERT_TRUE(list->GetItem(id, item));
    EXPECT_TRUE(item.resendPending);
    EXPECT_EQ(item.reportSequence, 3u);
    EXPECT_EQ(item.resendArgument2, 9u);
    EXPECT_FALSE(list->GetItem(999, item));
}

// The windows of the bound on new registrations, at given times: a full
// window refuses until its period has passed; each address has its own; no
// limit bounds nothing; a clock set back opens a new window.
TEST(NewRegistrationLimit, EachAddressHasItsWindowOfAPeriod) {
    NewRegistrationLimit limit;
    const NewRegistrationBound bound{2, 60};
    const std::uint32_t a = Address(10, 0, 0, 1);
    const std::uint32_t b = Address(10, 0, 0, 2);
    struct Step {
        std::uint32_t address;
        std::uint32_t now;
        bool admitted;
    };
    const Step steps[] = {
        {a, 1000, true}, {a, 1001, true}, {a, 1059, false}, {b, 1059, true},
        {a, 1060, true}, {a, 1061, true}, {a, 1062, false}, {a, 900, true},
    };
    for (const Step& step : steps) {
        bool admitted = true;
        try {
            limit.Admit(step.address, step.now, bound);
        } catch (const TooManyNewRegistrations& refusal) {
            admitted = false;
            EXPECT_STREQ(refusal.what(),
                         "Too many new registrations from 10.0.0.1: at most 2 in 60 seconds; try again "
                         "later.");
        }
        EXPECT_EQ(admitted, step.admitted) << step.now;
    }
    for (int i = 0; i < 1000; ++i) EXPECT_NO_THROW(limit.Admit(a, 2000, NewRegistrationBound{0, 60}));
    // Ended windows go: only the addresses of the last period stay.
    limit.Admit(b, 5000, bound);
    EXPECT_EQ(limit.Size(), 1u);
}

// Relays have a lower bound of their own in the same window: past it an
// address still registers agents, and the relays it registered count
// against its whole bound too.
TEST(NewRegistrationLimit, RelaysHaveABoundOfTheirOwnInTheSameWindow) {
    NewRegistrationLimit limit;
    const NewRegistrationBound bound{4, 60, 2};
    const std::uint32_t a = Address(10, 0, 0, 1);
    limit.Admit(a, 1000, bound, true);
    limit.Admit(a, 1000, bound, true);
    try {
        limit.Admit(a, 1001, bound, true);
        ADD_FAILURE() << "a third relay was admitted";
    } catch (const TooManyNewRegistrations& refusal) {
        EXPECT_STREQ(refusal.what(),
                     "Too many new relay registrations from 10.0.0.1: at most 2 in 60 seconds; try again later.");
    }
    limit.Admit(a, 1001, bound);
    limit.Admit(a, 1001, bound);
    EXPECT_THROW(limit.Admit(a, 1002, bound), TooManyNewRegistrations);
    // The next window.
    limit.Admit(a, 1060, bound, true);
    // A relay bound without a bound on all registrations.
    const NewRegistrationBound relaysOnly{0, 60, 1};
    const std::uint32_t b = Address(10, 0, 0, 2);
    limit.Admit(b, 2000, relaysOnly, true);
    EXPECT_THROW(limit.Admit(b, 2000, relaysOnly, true), TooManyNewRegistrations);
    for (int i = 0; i < 100; ++i) EXPECT_NO_THROW(limit.Admit(b, 2000, relaysOnly));
}

// What counts against the bound: a record made (a new id, an id not listed,
// a new id for an invalidated one), never a listed id registered again.
TEST_F(RegistrationListTest, OnlyRegistrationsThatMakeARecordCountAgainstTheBound) {
    auto list = MakeList();
    const NewRegistrationBound bound{2, 3600};
    const std::uint32_t address = Address(10, 0, 0, 7);
    std::uint64_t first = 0;
    list->Register(first, 0, false, false, address, 1, false, bound);
    for (std::uint32_t sequence = 2; sequence < 10; ++sequence) {
        std::uint64_t again = first;
        list->Register(again, 0, false, false, address, sequence, false, bound);
        EXPECT_EQ(again, first);
    }
    std::uint64_t chosen = 77;
    list->Register(chosen, 0, false, false, address, 1, false, bound);
    EXPECT_EQ(chosen, 77u);
    list->Invalidate(first);
    std::uint64_t renewed = first;
    EXPECT_THROW(list->Register(renewed, 0, false, false, address, 20, false, bound), TooManyNewRegistrations);
    std::uint64_t fresh = 0;
    EXPECT_THROW(list->Register(fresh, 0, false, false, address, 1, false, bound), TooManyNewRegistrations);
    EXPECT_EQ(fresh, 0u);
    EXPECT_EQ(list->Size(), 2u);
    std::uint64_t elsewhere = 0;
    list->Register(elsewhere, 0, false, false, Address(10, 0, 0, 8), 1, false, bound);
    EXPECT_EQ(list->Size(), 3u);
}

// A relay's registrations name the agent each is for. Of a relay the list
// holds at that address (the registration's parent id), each agent named
// has a window of its own in the relay's name, so one agent's many
// registrations take no other agent's place; a name from an address that
// holds no such relay, or a registration that names none, counts against
// the address as before.
TEST_F(RegistrationListTest, ARelaysAgentsAreBoundedEachInTheRelaysName) {
    auto list = MakeList();
    const NewRegistrationBound bound{2, 3600};
    const std::uint32_t relayAddress = Address(10, 1, 0, 1);
    std::uint64_t relay = 0;
    list->Register(relay, 0, true, true, relayAddress, 1, false, bound);
    const std::uint32_t busy = Address(10, 2, 0, 1);
    const std::uint32_t quiet = Address(10, 2, 0, 2);
    const auto registerFor = [&](std::uint32_t agent, std::uint64_t parent, std::uint32_t from) {
        std::uint64_t id = 0;
        list->Register(id, parent, false, true, from, 1, false, bound, agent);
        return id;
    };
    EXPECT_NE(registerFor(busy, relay, relayAddress), 0u);
    EXPECT_NE(registerFor(busy, relay, relayAddress), 0u);
    try {
        registerFor(busy, relay, relayAddress);
        ADD_FAILURE() << "a third new registration of one agent was taken";
    } catch (const TooManyNewRegistrations& refusal) {
        EXPECT_STREQ(refusal.what(),
                     "Too many new registrations from 10.2.0.1 through the relay 10.1.0.1: at most 2 in 3600 "
                     "seconds; try again later.");
    }
    EXPECT_NE(registerFor(quiet, relay, relayAddress), 0u);
    EXPECT_NE(registerFor(quiet, relay, relayAddress), 0u);
    // The relay's own address had one (the relay itself) and takes another.
    EXPECT_NE(registerFor(0, relay, relayAddress), 0u);
    EXPECT_THROW(registerFor(0, relay, relayAddress), TooManyNewRegistrations);

    // Another address that names agents: no relay of its own is listed
    // there, so every name counts against it.
    const std::uint32_t stranger = Address(10, 3, 0, 1);
    EXPECT_NE(registerFor(Address(10, 4, 0, 1), relay, stranger), 0u);
    EXPECT_NE(registerFor(Address(10, 4, 0, 2), relay, stranger), 0u);
    EXPECT_THROW(registerFor(Address(10, 4, 0, 3), relay, stranger), TooManyNewRegistrations);
    // An invalidated relay names nobody any more.
    list->Invalidate(relay);
    EXPECT_THROW(registerFor(Address(10, 2, 0, 9), relay, relayAddress), TooManyNewRegistrations);
}

// A relay below a parent stores what its parent took under the parent's id,
// listed or not, without a bound or a collision check (the parent's), and
// hands back the report command its record held, as a registration does.
TEST_F(RegistrationListTest, ARegistrationTheParentTookIsStoredUnderTheParentsID) {
    auto list = MakeList();
    const std::uint32_t agent = Address(10, 5, 0, 1);
    std::uint64_t listed = 0;
    list->Register(listed, 0, false, false, agent, 50, false);
    list->SetResendReport(listed, 4, 6);

    // The parent's id for that agent: the old record's command comes back,
    // its lower sequence number is no collision here.
    RegistrationOutcome outcome = list->StoreParentRegistration(listed, 700, false, false, agent, 3, true);
    EXPECT_TRUE(outcome.resendPending);
    EXPECT_EQ(outcome.reportSequence, 4u);
    EXPECT_EQ(outcome.resendArgument2, 6u);
    EXPECT_FALSE(outcome.tookOver);
    ClientRegistrationListItem item;
    ASSERT_TRUE(list->GetItem(listed, item));
    EXPECT_EQ(item.parentID, 700u);
    EXPECT_EQ(item.registrationSequence, 3u);
    EXPECT_TRUE(item.canHandleMVPings);
    EXPECT_FALSE(item.resendPending);
    EXPECT_EQ(list->GetChildCount(700), 1u);

    // An id this list never held, from another address than a listed one's.
    outcome = list->StoreParentRegistration(99000001, 700, false, false, Address(10, 5, 0, 2), 1, false);
    EXPECT_FALSE(outcome.resendPending);
    outcome = list->StoreParentRegistration(99000001, 700, false, false, Address(10, 5, 0, 3), 1, false);
    EXPECT_TRUE(outcome.tookOver);
    EXPECT_EQ(outcome.previousAddress, Address(10, 5, 0, 2));
    EXPECT_EQ(list->GetChildCount(700), 2u);
    EXPECT_EQ(list->Size(), 2u);
    EXPECT_THROW(list->StoreParentRegistration(0, 700, false, false, agent, 1, false), ExceptionPL);
}

// ---- Relay tree and notification addresses ----

TEST(RelayTree, CountsFollowAComputerThatChangesParents) {
    RelayTree tree;
    tree.SetParent(1, 100, false);
    tree.SetParent(2, 100, true);
    tree.SetParent(3, 200, true);
    EXPECT_EQ(tree.GetChildCount(100), 2u);
    EXPECT_EQ(tree.GetChildRelayCount(100), 1u);
    tree.SetParent(2, 200, true);
    EXPECT_EQ(tree.GetChildCount(100), 1u);
    EXPECT_EQ(tree.GetChildRelayCount(100), 0u);
    EXPECT_EQ(tree.GetChildCount(200), 2u);
    EXPECT_EQ(tree.GetChildRelayCount(200), 2u);
    tree.Remove(3);
    tree.Remove(3);
    EXPECT_EQ(tree.GetChildCount(200), 1u);
    EXPECT_EQ(tree.GetChildCount(999), 0u);
}

TEST(RelayTree, RouteLeadsToTheTopmostRelayBelowThisServer) {
    const std::uint64_t own = 500;
    RelayTree tree;
    tree.SetParent(10, own, true);  // relay under this server
    tree.SetParent(11, 10, true);   // relay under relay 10
    tree.SetParent(12, 11, false);  // agent under relay 11
    tree.SetParent(20, own, false);
    tree.SetParent(30, 31, false);  // parent 31 has no parent of its own
    tree.SetParent(40, 41, false);
    tree.SetParent(41, 40, false);  // a loop
    EXPECT_EQ(tree.FindRoute(12, own), 10u);
    EXPECT_EQ(tree.FindRoute(10, own), 10u);
    EXPECT_EQ(tree.FindRoute(20, own), 20u);
    EXPECT_THROW(tree.FindRoute(30, own), NoRoutingAvailable);
    EXPECT_THROW(tree.FindRoute(40, own), NoRoutingAvailable);
    EXPECT_THROW(tree.FindRoute(99, own), NoRoutingAvailable);
}

TEST_F(RegistrationListTest, NotificationsGoToTheRelayAComputerSitsBehind) {
    SetOwnComputerID(500);
    auto list = MakeList();
    std::uint64_t relay = 10;
    list->Register(relay, 500, true, false, Address(10, 0, 0, 10), 0, false);
    std::uint64_t agent = 12;
    list->Register(agent, 10, false, true, Address(10, 0, 0, 10), 0, false);
    std::uint64_t orphan = 13;
    list->Register(orphan, 777, false, false, Address(10, 0, 0, 13), 0, false);
    EXPECT_EQ(list->GetPingAddress(12), Address(10, 0, 0, 10));
    EXPECT_EQ(list->GetPingAddress(13), Address(10, 0, 0, 13));
    try {
        list->GetPingAddress(99);
        FAIL() << "an unknown computer has no address";
    } catch (const ExceptionPL& e) {
        EXPECT_STREQ(e.what(), "Unknown client id");
    }
}

TEST_F(RegistrationListTest, InactiveComputersLeaveTheRelayTreeButStayListed) {
    const std::uint32_t old = Now() - 2 * 86400;
    WriteText(root_.ListPath(), "1\t1.1.1.1\t" + std::to_string(old) + "\t0\t0\t0\t0\t9\n2\t1.1.1.2\t" +
                                    std::to_string(Now()) + "\t0\t0\t0\t0\t9\n");
    auto list = MakeList();
    EXPECT_EQ(list->Size(), 2u);
    EXPECT_EQ(list->GetActivityIndexSize(), 1u);
    EXPECT_EQ(list->GetChildCount(9), 1u);
}

}  // namespace

namespace {

// Starts the crash writer; its process id.
pid_t StartCrashWriter(std::uint32_t count) {
    const std::string program = VNT_CRASH_WRITER_PATH;
    const std::string countText = std::to_string(count);
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(countText.c_str()), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0) return -1;
    return child;
}

int WaitFor(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST_F(RegistrationListTest, WriteKilledInItsMiddleLeavesThePreviousListWhole) {
    {
        auto list = MakeList();
        for (int i = 0; i < 300; ++i) {
            std::uint64_t id = 0;
            list->Register(id, 0, false, false, Address(10, 1, 0, 0) + static_cast<std::uint32_t>(i), 1, false);
        }
        list->WriteIfLoaded();
    }
    const std::string before = ReadText(root_.ListPath());
    ASSERT_GT(before.size(), 10000u);

    // The temporary file is a pipe: the writer's new list flows into it, and
    // the writer is killed once part of it has arrived.
    ASSERT_EQ(::mkfifo(root_.TemporaryPath().c_str(), 0600), 0);
    const pid_t writer = StartCrashWriter(4000);
    ASSERT_GT(writer, 0);
    const int pipe = ::open(root_.TemporaryPath().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    std::string arrived;
    while (arrived.size() < 16384) {
        pollfd ready{pipe, POLLIN, 0};
        if (::poll(&ready, 1, 60000) <= 0) break;
        char buffer[4096];
        const ssize_t n = ::read(pipe, buffer, sizeof buffer);
        if (n > 0) arrived.append(buffer, static_cast<std::size_t>(n));
        if (n == 0 && arrived.empty()) ::usleep(1000);  // no writer yet
    }
    ::kill(writer, SIGKILL);
    const int status = WaitFor(writer);
    ::close(pipe);
    ASSERT_GE(arrived.size(), 16384u);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;

    EXPECT_EQ(ReadText(root_.ListPath()), before);
    std::filesystem::remove(root_.TemporaryPath());  // a list object writes it again when it goes
    EXPECT_EQ(MakeList()->Size(), 300u);

    // Without the interruption the same write completes and replaces the list.
    const int whole = WaitFor(StartCrashWriter(4000));
    ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) == 0) << whole;
    EXPECT_EQ(MakeList()->Size(), 4300u);
    EXPECT_FALSE(std::filesystem::exists(root_.TemporaryPath()));
}

}  // namespace
