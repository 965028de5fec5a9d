// The report checks: the rule as a table over header and stored number, and
// the acceptor applying it to a pass's state with its log lines and resend
// requests.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ReportIngest/Acceptance/FullRefresh.h"
#include "ReportIngest/Acceptance/ReportAcceptance.h"
#include "ReportIngest/Acceptance/ReportAcceptanceInternal.h"
#include "ReportIngest/Acceptance/StatisticsDate.h"
#include "ReportIngest/Acceptance/StatisticsDateInternal.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"

namespace {

// The acceptor's expected epoch; messages with an empty epoch are not compared with it.
constexpr const char* kEpoch = "Thu, 01 Jan 2026 00:00:00 +0000";
constexpr const char* kServerURL = "http://root.example:52311";

// One row of the rule table: the header, stored number and switch that go in, then the expected
// verdict, range end and resend request. An empty stored value means a computer that is not in the
// map.
struct DecisionCase {
    const char* name;
    std::uint32_t computer;
    const char* epoch;
    std::uint32_t start;
    std::uint32_t end;
    std::optional<std::uint32_t> stored;
    bool ignoreSequence;
    ReportVerdict verdict;
    std::uint32_t rangeEnd;
    bool resend;
    std::uint32_t argument;
    std::uint32_t argument2;
};

class DecideReportTest : public testing::TestWithParam<DecisionCase> {};

TEST_P(DecideReportTest, Decides) {
    const DecisionCase& c = GetParam();
    const ReportDecision d =
        DecideReport(ReportHeader{c.computer, c.epoch, c.start, c.end}, c.stored, kEpoch, c.ignoreSequence);
    EXPECT_EQ(d.Verdict, c.verdict);
    EXPECT_EQ(d.RangeEnd, c.rangeEnd);
    EXPECT_EQ(d.WantsResend, c.resend);
    // The arguments have a meaning only with a resend, so the zeros in the other rows are fillers
    // and are not compared.
    if (c.resend) {
        EXPECT_EQ(d.ResendArgument, c.argument);
        EXPECT_EQ(d.ResendArgument2, c.argument2);
    }
}

constexpr auto A = ReportVerdict::Accepted;
constexpr auto Gap = ReportVerdict::SequenceGap;
// The highest 32-bit report number; adding 1 to it gives 0.
constexpr std::uint32_t kMax = 4294967295u;

// Most rows use 10 as the stored number, so 11 is the next start expected. The refusals on
// computer and epoch come without a resend request, and so does a range ending exactly at the
// stored number. In after_top_wraps the stored number is 4294967295, the next one wraps to 0, and
// start 1 lies above it: a gap, although the agent merely counted on. The name in each row becomes
// the test's name, so it must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, DecideReportTest,
    testing::Values(
        DecisionCase{"computer_0", 0, "", 1, 1, 5u, false, ReportVerdict::InvalidComputer, 1, false, 0, 0},
        DecisionCase{
            "computer_0_even_ignoring_sequence", 0, "", 1, 1, {}, true, ReportVerdict::InvalidComputer, 1, false, 0, 0},
        DecisionCase{"wrong_epoch", 5, "Fri, 02 Jan 2026 00:00:00 +0000", 11, 15, 10u, false, ReportVerdict::WrongEpoch,
                     15, false, 0, 0},
        DecisionCase{"epoch_compared_with_case", 5, "thu, 01 Jan 2026 00:00:00 +0000", 11, 15, 10u, false,
                     ReportVerdict::WrongEpoch, 15, false, 0, 0},
        DecisionCase{"no_epoch_passes", 5, "", 11, 15, 10u, false, A, 15, false, 0, 0},
        DecisionCase{"matching_epoch", 5, kEpoch, 11, 15, 10u, false, A, 15, false, 0, 0},
        DecisionCase{"next_range", 5, "", 11, 15, 10u, false, A, 15, false, 0, 0},
        DecisionCase{"overlap_above_stored", 5, "", 8, 12, 10u, false, A, 12, false, 0, 0},
        DecisionCase{"already_reported", 5, "", 3, 10, 10u, false, ReportVerdict::AlreadyReported, 10, false, 0, 0},
        DecisionCase{"gap_asks_for_resend", 5, "", 12, 14, 10u, false, Gap, 14, true, 10, 14},
        DecisionCase{"old_range_asks_for_resend", 5, "", 2, 9, 10u, false, Gap, 9, true, 10, 9},
        DecisionCase{"end_below_start_is_raised", 5, "", 15, 11, 14u, false, A, 15, false, 0, 0},
        DecisionCase{"full_refresh_below_stored", 5, "", 0, 20, 30u, false, A, 20, false, 0, 0},
        DecisionCase{"unknown_computer", 5, "", 1, 1, {}, false, ReportVerdict::NoSequenceNumber, 1, true, 0, 1},
        DecisionCase{"unknown_computer_full_refresh", 5, "", 0, 1, {}, false, A, 1, false, 0, 0},
        DecisionCase{"ignoring_sequence_keeps_end", 5, "", 15, 11, 100u, true, A, 11, false, 0, 0},
        DecisionCase{"ignoring_sequence_unknown_computer", 5, "", 7, 7, {}, true, A, 7, false, 0, 0},
        // Report numbers use the whole unsigned range.
        DecisionCase{"above_signed_range", 5, "", 2147483648u, 2147483648u, 2147483647u, false, A, 2147483648u, false,
                     0, 0},
        DecisionCase{"top_of_range", 5, "", kMax, kMax, kMax - 1, false, A, kMax, false, 0, 0},
        DecisionCase{"after_top_wraps", 5, "", 1, 1, kMax, false, Gap, 1, true, kMax, 1},
        DecisionCase{"gap_high_numbers", 5, "", 3000000002u, 3000000002u, 3000000000u, false, Gap, 3000000002u, true,
                     3000000000u, 3000000002u}),
    [](const testing::TestParamInfo<DecisionCase>& caseInfo) { return std::string(caseInfo.param.name); });

// An unbounded in-memory queue standing in for the service's resend queue.
class MemoryResendQueue : public ResendRequestSink {
public:
    void Push(ResendReportRequest request) override { requests.push_back(std::move(request)); }
    // The acceptor compares this with its limit before each push; the queue itself turns nothing
    // away.
    std::size_t Size() override { return requests.size(); }
    std::deque<ResendReportRequest> requests;
};

// Every test starts with computer 5 stored at 10, an empty queue, and the "critical" and "debug"
// lines captured. Member order matters: lines_ is built before the writer that refers to it, and
// numbers_ and queue_ before the acceptor that keeps references to them.
class ReportAcceptorTest : public testing::Test {
protected:
    ReportAcceptorTest()
        : registration_(
              std::make_unique<CapturingLogWriter>(lines_, std::initializer_list<std::string>{"critical", "debug"})) {}

    // Without an epoch argument the message passes the epoch check, so such tests exercise the
    // sequence rule alone.
    ResultsMessage Message(std::uint32_t computer, std::uint32_t start, std::uint32_t end,
                           const std::string& epoch = "") {
        ResultsMessage m;
        m.ComputerID = computer;
        m.ReportSequenceRangeStart = start;
        m.ReportSequenceRangeEnd = end;
        m.ActionSiteEpoch = epoch;
        m.Version = 4;
        return m;
    }

    std::vector<std::string> Lines() {
        // Flushed first, so that the lines a test has just caused are among those compared.
        LogManager::Instance().Flush();
        return lines_.Lines();
    }

    CapturedLines lines_;
    LogWriterRegistration registration_;
    ReportNumberMap numbers_{{5, 10}};
    MemoryResendQueue queue_;
    ReportAcceptor acceptor_{numbers_, kEpoch, kServerURL, queue_, false};
};

// 11 follows the stored 10 directly. An accepted report writes no line and asks for no resend.
TEST_F(ReportAcceptorTest, AcceptedRangeEndIsStored) {
    ResultsMessage m = Message(5, 11, 15);
    EXPECT_TRUE(acceptor_.AcceptReport(m));
    EXPECT_EQ(numbers_.at(5), 15u);
    EXPECT_TRUE(queue_.requests.empty());
    EXPECT_TRUE(Lines().empty());
}

// The stored number goes down from 30 to 20: the map takes the accepted end as it is, not the
// larger of the two.
TEST_F(ReportAcceptorTest, FullRefreshReplacesHigherStoredNumber) {
    numbers_[5] = 30;
    ResultsMessage m = Message(5, 0, 20);
    EXPECT_TRUE(acceptor_.AcceptReport(m));
    EXPECT_EQ(numbers_.at(5), 20u);
}

// The end 3 lies below the start 11 and is raised to it. Both the message and the map must show
// 11, because the map is filled from the message after the adjustment.
TEST_F(ReportAcceptorTest, RaisedEndIsStored) {
    ResultsMessage m = Message(5, 11, 3);
    EXPECT_TRUE(acceptor_.AcceptReport(m));
    EXPECT_EQ(m.ReportSequenceRangeEnd, 11u);
    EXPECT_EQ(numbers_.at(5), 11u);
}

TEST_F(ReportAcceptorTest, ComputerZeroIsRefused) {
    ResultsMessage m = Message(0, 1, 1);
    EXPECT_FALSE(acceptor_.AcceptReport(m));
    EXPECT_EQ(Lines(),
              std::vector<std::string>{"Discarding message because it was reported from the invalid computer id '0'."});
    // Uses count, since operator[] would itself create the entry whose absence is checked.
    EXPECT_EQ(numbers_.count(0), 0u);
}

// A computer id the database cannot hold is no refusal of the protocol but
// a report that cannot go in: it raises, and nothing is stored.
TEST_F(ReportAcceptorTest, ComputerIdsBeyondTheDatabaseRaise) {
    // The first id is one above the largest allowed, the second the highest 32-bit value. The
    // range starts at 0, which would be accepted for any storable id, so the exception can come
    // only from the id check.
    for (const std::uint32_t id : {2147483648u, 4294967295u}) {
        ResultsMessage m = Message(id, 0, 1);
        EXPECT_THROW(acceptor_.AcceptReport(m), ComputerIDBeyondDatabase) << id;
        EXPECT_EQ(numbers_.count(id), 0u);
    }
    // The limit itself is still a valid id.
    ResultsMessage largest = Message(kLargestStoredComputerID, 0, 1);
    EXPECT_TRUE(acceptor_.AcceptReport(largest));
}

// The range (11, 15) would be accepted after 10, so the epoch alone causes the refusal; the stored
// number stays at 10.
TEST_F(ReportAcceptorTest, EpochChangeIsRefused) {
    ResultsMessage m = Message(5, 11, 15, "X");
    EXPECT_FALSE(acceptor_.AcceptReport(m));
    EXPECT_EQ(numbers_.at(5), 10u);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Discarding message from computer 5 because it has the invalid "
                                                "action site epoch 'X' (ought to be '" +
                                                std::string(kEpoch) + "')."});
}

// Report 11 is missing between the stored 10 and the start 12. The request carries the last known
// number and the refused range's end, 10 and 14, and the logged queue length already counts it.
TEST_F(ReportAcceptorTest, GapQueuesResendRequest) {
    ResultsMessage m = Message(5, 12, 14);
    EXPECT_FALSE(acceptor_.AcceptReport(m));
    ASSERT_EQ(queue_.requests.size(), 1u);
    EXPECT_EQ(queue_.requests[0], (ResendReportRequest{5, 10, 14, kServerURL}));
    EXPECT_EQ(numbers_.at(5), 10u);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Discarding message with sequence range (12, 14) from computer 5 "
                                                "because last known sequence number was 10. (queue length of 1)"});
}

// The range ends exactly at the stored 10, so it brings nothing new and there is nothing to ask
// for again.
TEST_F(ReportAcceptorTest, AlreadyReportedQueuesNothing) {
    ResultsMessage m = Message(5, 3, 10);
    EXPECT_FALSE(acceptor_.AcceptReport(m));
    EXPECT_TRUE(queue_.requests.empty());
    EXPECT_EQ(Lines(), std::vector<std::string>{"Discarding message from computer 5 because its sequence range end "
                                                "was 10, which has already been reported."});
}

// Computer 9 has no entry and the range does not start at 0. The request's first argument is then
// 0 in place of a last known number, and the refusal must not create an entry.
TEST_F(ReportAcceptorTest, UnknownComputerQueuesResendFromZero) {
    ResultsMessage m = Message(9, 1, 1);
    EXPECT_FALSE(acceptor_.AcceptReport(m));
    ASSERT_EQ(queue_.requests.size(), 1u);
    EXPECT_EQ(queue_.requests[0], (ResendReportRequest{9, 0, 1, kServerURL}));
    EXPECT_EQ(numbers_.count(9), 0u);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Discarding message with sequence range (1, 1) from computer 9 "
                                                "because we have no existing sequence number. (queue length of 1)"});
}

TEST_F(ReportAcceptorTest, FullQueueStillRefusesButQueuesNothing) {
    // Fills the queue up to the acceptor's limit. The same gap as in GapQueuesResendRequest then
    // leaves the length at 1000, and the line reports that unchanged length.
    for (std::uint32_t i = 0; i < 1000; ++i) queue_.Push(ResendReportRequest{100 + i, 0, 1, kServerURL});
    ResultsMessage m = Message(5, 12, 14);
    EXPECT_FALSE(acceptor_.AcceptReport(m));
    EXPECT_EQ(queue_.requests.size(), 1000u);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Discarding message with sequence range (12, 14) from computer 5 "
                                                "because last known sequence number was 10. (queue length of 1000)"});
}

// These numbers lie above 2147483647. Read as signed 32-bit, 3000000000 would become -1294967296,
// in the comparison as well as in the log line.
TEST_F(ReportAcceptorTest, NumbersAboveSignedRangePrintUnsigned) {
    numbers_[5] = 3000000000u;
    ResultsMessage m = Message(5, 3000000005u, 3000000006u);
    EXPECT_FALSE(acceptor_.AcceptReport(m));
    EXPECT_EQ(queue_.requests.at(0), (ResendReportRequest{5, 3000000000u, 3000000006u, kServerURL}));
    EXPECT_EQ(Lines(), std::vector<std::string>{
                           "Discarding message with sequence range (3000000005, 3000000006) from computer 5 "
                           "because last known sequence number was 3000000000. (queue length of 1)"});
}

TEST_F(ReportAcceptorTest, IgnoringSequenceNumbersStoresEndAsSent) {
    // A second acceptor on the same map and queue, differing only in the switch.
    ReportAcceptor ignoring(numbers_, kEpoch, kServerURL, queue_, true);
    // The end below the start is not raised here, so 11 is stored where the checking acceptor
    // would store 15.
    ResultsMessage m = Message(5, 15, 11);
    EXPECT_TRUE(ignoring.AcceptReport(m));
    EXPECT_EQ(numbers_.at(5), 11u);
    // Computer 77 has no entry and sends no full refresh, yet it is accepted and gets its entry.
    ResultsMessage unknown = Message(77, 40, 41);
    EXPECT_TRUE(ignoring.AcceptReport(unknown));
    EXPECT_EQ(numbers_.at(77), 41u);
}

// Computer 7 (stored 4) sends (5, 6) and then a full refresh (0, 9) in one
// pass: rows from the first message are dropped before writing.
TEST_F(ReportAcceptorTest, FullRefreshSupersedesEarlierReportsOfThePass) {
    // With 4 stored, the range (5, 6) is the next one expected and is accepted before the refresh
    // arrives.
    numbers_[7] = 4;
    FullRefreshMap fullRefreshes;
    struct Row {
        std::int32_t ComputerID;
        std::int64_t ReportNumber;
        std::int32_t PatchelID;
    };
    std::vector<Row> rows;
    for (auto [start, end, patchel] : {std::tuple{5u, 6u, 12}, std::tuple{0u, 9u, 13}}) {
        ResultsMessage m = Message(7, start, end);
        ASSERT_TRUE(acceptor_.AcceptReport(m));
        // Called after acceptance, as the map is meant for accepted messages; the first message
        // starts at 5 and leaves no entry.
        RecordFullRefresh(fullRefreshes, m);
        // The rows get the numbers 6 and 9. With 9 recorded for computer 7, the first is dropped
        // and the refresh's own row stays.
        rows.push_back(Row{7, m.ReportSequenceRangeEnd, patchel});
    }
    // Computer 5 sent no full refresh in this pass, so its row must survive whatever its number.
    rows.push_back(Row{5, 11, 12});
    EXPECT_EQ(fullRefreshes, (FullRefreshMap{{7, 9}}));
    EXPECT_EQ(DropSupersededPatchelResults(rows, fullRefreshes), 1u);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].PatchelID, 13);
    EXPECT_EQ(rows[1].ComputerID, 5);
    EXPECT_EQ(numbers_.at(7), 9u);
}

// The later refresh ending at 20 does not replace 3000000000; in a signed comparison the high
// number would be negative and would lose. Computer 4's range starts at 5, so it gets no entry and
// none of its rows is superseded.
TEST_F(ReportAcceptorTest, FullRefreshMapKeepsHighestEnd) {
    FullRefreshMap map;
    RecordFullRefresh(map, Message(3, 0, 3000000000u));
    RecordFullRefresh(map, Message(3, 0, 20));
    RecordFullRefresh(map, Message(4, 5, 20));
    EXPECT_EQ(map, (FullRefreshMap{{3, 3000000000u}}));
    EXPECT_TRUE(IsSupersededByFullRefresh(map, 3, 2999999999u));
    // A row numbered exactly at the recorded end belongs to the refresh and is kept.
    EXPECT_FALSE(IsSupersededByFullRefresh(map, 3, 3000000000u));
    EXPECT_FALSE(IsSupersededByFullRefresh(map, 4, 1));
}

TEST_F(ReportAcceptorTest, FalsingLines) {
    struct Falsed {
        std::int32_t SiteID, PatchelID, ComputerID;
    };
    // An empty list must not write even the warning line.
    LogFalsedPatchelResults(std::vector<Falsed>{});
    EXPECT_TRUE(Lines().empty());
    // The warning appears once for the whole list, followed by one line per result in list order.
    LogFalsedPatchelResults(std::vector<Falsed>{{2, 12, 7}, {3, 1, 7}});
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"WARNING: Falsing Patchel results which were not reported during full refresh.",
                                        "Falsing Patchel Result for (site:2, patchel:12, computerID:7).",
                                        "Falsing Patchel Result for (site:3, patchel:1, computerID:7)."}));
}

TEST_F(ReportAcceptorTest, StatisticsDateLimitsAreInclusive) {
    // The same moment twice: in microseconds for the clock argument, in seconds for the reported
    // date.
    const Instant now(1797152400LL * 1000000);
    const double nowSeconds = 1797152400.0;
    // The latest date taken is one day, 86400 seconds, ahead; one second more is refused. The
    // earliest is 365 days back, with the same one-second step beyond it.
    EXPECT_TRUE(CheckStatisticsDateAt(nowSeconds + 86400, 5, now));
    EXPECT_FALSE(CheckStatisticsDateAt(nowSeconds + 86401, 5, now));
    EXPECT_TRUE(CheckStatisticsDateAt(nowSeconds - 365.0 * 86400, 5, now));
    EXPECT_FALSE(CheckStatisticsDateAt(nowSeconds - 365.0 * 86400 - 1, 5, now));
    // Dates far outside any integer range must be refused like other distant ones.
    EXPECT_FALSE(CheckStatisticsDateAt(1e300, 5, now));
    EXPECT_FALSE(CheckStatisticsDateAt(-1e300, 5, now));
    const auto lines = Lines();
    // One line for each of the four refused dates and none for the two accepted ones. They stand
    // in call order, so the first is a future date and the second a past one.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("Discarding statistics from computer 5 dated ", 0), 0u);
    EXPECT_NE(lines[0].find(" (too far in the future)."), std::string::npos);
    EXPECT_NE(lines[1].find(" (too far in the past)."), std::string::npos);
}

}  // namespace
