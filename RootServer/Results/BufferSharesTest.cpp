// The fair-share rule of the buffer directory's places and the holdings it
// reads: which post is taken and which refused, by a table of cases, and
// the addresses kept as waiting for room.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "RootServer/Results/BufferSenderHoldings.h"
#include "RootServer/Results/BufferShares.h"
#include "RootServer/Results/BufferSharesInternal.h"

namespace {

struct AdmissionCase {
    const char* name;
    BufferShareCounts entries;
    BufferShareCounts bytes;
    std::uint64_t others;
    BufferAdmission expected;
    BufferContention contention = BufferContention::kAboveHalf;
};

// Byte numbers that never decide, for the cases about the file count.
constexpr BufferShareCounts kFewBytes{1u << 30, 1000, 10, 10};
// And file numbers that never decide, for the cases about the bytes.
constexpr BufferShareCounts kFewFiles{100000, 10, 1, 1};

// Each limit's numbers: the limit, what the directory holds (posts under
// way included), what the poster holds, and what the post adds (one file,
// its declared bytes).
const AdmissionCase kAdmissionCases[] = {
    // Alone, an address (a relay posting for many agents) fills the
    // directory up to its limit, the post's own file and bytes counted:
    // strictly more than the limit with it is full.
    {"AloneBelowHalf", {300, 100, 98, 1}, kFewBytes, 0, BufferAdmission::kTaken},
    {"AloneUpToTheLimit", {300, 299, 297, 1}, kFewBytes, 0, BufferAdmission::kTaken},
    {"AloneAtTheLimit", {300, 300, 298, 1}, kFewBytes, 0, BufferAdmission::kFull},
    {"UpToTheByteLimit", kFewFiles, {1000, 990, 0, 10}, 0, BufferAdmission::kTaken},
    {"PastTheByteLimit", kFewFiles, {1000, 990, 0, 11}, 0, BufferAdmission::kFull},
    {"APostLargerThanTheLimit", kFewFiles, {1000, 0, 0, 1001}, 0, BufferAdmission::kFull},
    // Up to half of the limit with the post nobody is bounded, however
    // many contend.
    {"ContendedBelowHalf", {300, 148, 147, 1}, kFewBytes, 1, BufferAdmission::kTaken},
    {"ManyContendingUpToHalf", {300, 149, 140, 1}, kFewBytes, 1000, BufferAdmission::kTaken},
    // Past half, with another address contending: the share is the limit
    // among the two and a newcomer, at most a quarter (75), the post's own
    // file counted.
    {"ContendedPastHalfAboveShare", {300, 150, 148, 1}, kFewBytes, 1, BufferAdmission::kAboveShare},
    {"ContendedUpToItsShare", {300, 290, 74, 1}, kFewBytes, 1, BufferAdmission::kTaken},
    {"ContendedAtItsShare", {300, 290, 75, 1}, kFewBytes, 1, BufferAdmission::kAboveShare},
    // Six addresses: 300 among seven.
    {"SixAddressesUpToTheirShare", {300, 250, 41, 1}, kFewBytes, 5, BufferAdmission::kTaken},
    {"SixAddressesAtTheirShare", {300, 250, 42, 1}, kFewBytes, 5, BufferAdmission::kAboveShare},
    // An address within its share is taken up to the limit itself, and a
    // newcomer (or a post without a sender) holds nothing above any share.
    {"WithinItsShareUpToTheLimit", {300, 299, 10, 1}, kFewBytes, 5, BufferAdmission::kTaken},
    {"NewcomerUpToTheLimit", {300, 299, 0, 1}, kFewBytes, 1000, BufferAdmission::kTaken},
    {"NewcomerAtTheLimit", {300, 300, 0, 1}, kFewBytes, 1000, BufferAdmission::kFull},
    // The share is at least one file.
    {"ThousandsContendingOneFileEach", {300, 290, 0, 1}, kFewBytes, 1000, BufferAdmission::kTaken},
    {"ThousandsContendingASecondFile", {300, 290, 1, 1}, kFewBytes, 1000, BufferAdmission::kAboveShare},
    // The bytes are shared alike, each limit on its own: the post's
    // declared bytes count against the half and the share.
    {"BytesPastTheirShare", kFewFiles, {1200, 700, 300, 101}, 1, BufferAdmission::kAboveShare},
    {"BytesUpToTheirShare", kFewFiles, {1200, 700, 200, 100}, 1, BufferAdmission::kTaken},
    {"BytesUpToHalf", kFewFiles, {1200, 499, 490, 100}, 1, BufferAdmission::kTaken},
    {"APostTakingTheBytesPastHalf", kFewFiles, {1200, 500, 250, 200}, 1, BufferAdmission::kAboveShare},
    {"FilesWithinBytesAbove", {300, 200, 10, 1}, {1200, 1100, 800, 10}, 2, BufferAdmission::kAboveShare},
    {"NoRoomAtAll", {0, 2, 0, 1}, kFewBytes, 0, BufferAdmission::kFull},
    // At a relay the places are shared from the first file: one client
    // below half is held to its share while another address contends, and
    // bounded by the limits alone while nobody else does.
    {"RelayContendedBelowHalfAboveShare",
     {300, 80, 75, 1},
     kFewBytes,
     1,
     BufferAdmission::kAboveShare,
     BufferContention::kFromTheFirstFile},
    {"RelayContendedUpToItsShare",
     {300, 80, 74, 1},
     kFewBytes,
     1,
     BufferAdmission::kTaken,
     BufferContention::kFromTheFirstFile},
    {"RelayBytesBelowHalfAboveShare",
     kFewFiles,
     {1200, 400, 300, 1},
     1,
     BufferAdmission::kAboveShare,
     BufferContention::kFromTheFirstFile},
    {"RelayAloneUpToTheLimit",
     {300, 299, 297, 1},
     kFewBytes,
     0,
     BufferAdmission::kTaken,
     BufferContention::kFromTheFirstFile},
    {"RelayAloneAtTheLimit",
     {300, 300, 298, 1},
     kFewBytes,
     0,
     BufferAdmission::kFull,
     BufferContention::kFromTheFirstFile},
};

class RootServerBufferAdmissionTest : public ::testing::TestWithParam<AdmissionCase> {};

TEST_P(RootServerBufferAdmissionTest, Decides) {
    const AdmissionCase& c = GetParam();
    EXPECT_EQ(DecideBufferAdmission(c.entries, c.bytes, c.others, c.contention), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RootServerBufferAdmissionTest, ::testing::ValuesIn(kAdmissionCases),
                         [](const ::testing::TestParamInfo<AdmissionCase>& admission) { return admission.param.name; });

TEST(RootServerBufferFairShare, TheLimitAmongTheAddressesAndANewcomerAtMostAQuarter) {
    EXPECT_EQ(BufferFairShare(300, 1), 75u);  // half, capped at a quarter
    EXPECT_EQ(BufferFairShare(300, 3), 75u);
    EXPECT_EQ(BufferFairShare(300, 4), 60u);
    EXPECT_EQ(BufferFairShare(300, 6), 42u);
    EXPECT_EQ(BufferFairShare(100000, 99), 1000u);
    EXPECT_EQ(BufferFairShare(1, 1), 1u);  // never none
    EXPECT_EQ(BufferFairShare(300, 1000), 1u);
    EXPECT_EQ(BufferFairShare(UINT64_MAX, 1), UINT64_MAX / 4);  // no overflow on the quarter
}

using Clock = BufferSenderHoldings::Clock;

TEST(RootServerBufferSenderHoldings, HoldsWhatEachAddressAddsAndNobodysNothing) {
    BufferSenderHoldings holdings;
    holdings.Add(0x0A000001, 1, 100);
    holdings.Add(0x0A000001, 1, 50);
    holdings.Add(0x0A000002, 1, 7);
    holdings.Add(0, 1, 1000);  // nobody's
    EXPECT_EQ(holdings.Of(0x0A000001).files, 2u);
    EXPECT_EQ(holdings.Of(0x0A000001).bytes, 150u);
    EXPECT_EQ(holdings.Of(0).files, 0u);
    EXPECT_EQ(holdings.GetHolderCount(), 2u);
    EXPECT_EQ(holdings.OthersContending(0x0A000001, Clock::now()), 1u);
    EXPECT_EQ(holdings.OthersContending(0x0A000003, Clock::now()), 2u);
    holdings.Remove(0x0A000002, 1, 7);
    holdings.Remove(0x0A000002, 1, 7);  // never below nothing
    EXPECT_EQ(holdings.GetHolderCount(), 1u);
    holdings.Remove(0x0A000001, 2, 500);
    EXPECT_EQ(holdings.Of(0x0A000001).bytes, 0u);
    EXPECT_EQ(holdings.GetHolderCount(), 0u);
}

// An address refused for a full directory contends until its time is up,
// or until it holds a file (counted once), and never while it holds one.
TEST(RootServerBufferSenderHoldings, AddressesWaitingForRoomContendForAWhile) {
    BufferSenderHoldings holdings;
    const Clock::time_point now = Clock::now();
    holdings.Add(0x0A000001, 5, 500);  // the relay that filled the directory
    holdings.NoteWaiting(0x0A000002, now + std::chrono::seconds(120));
    holdings.NoteWaiting(0x0A000001, now + std::chrono::seconds(120));  // holds: not waiting
    holdings.NoteWaiting(0, now + std::chrono::seconds(120));
    EXPECT_EQ(holdings.GetWaitingCount(), 1u);
    EXPECT_EQ(holdings.OthersContending(0x0A000001, now), 1u);
    EXPECT_EQ(holdings.OthersContending(0x0A000002, now), 1u);
    EXPECT_EQ(holdings.OthersContending(0x0A000001, now + std::chrono::seconds(120)), 0u);

    holdings.NoteWaiting(0x0A000002, now + std::chrono::seconds(120));
    holdings.NoteWaiting(0x0A000002, now + std::chrono::seconds(240));  // refused again: later
    EXPECT_EQ(holdings.OthersContending(0x0A000001, now + std::chrono::seconds(200)), 1u);
    holdings.Add(0x0A000002, 1, 10);  // its retry was taken
    EXPECT_EQ(holdings.GetWaitingCount(), 0u);
    EXPECT_EQ(holdings.OthersContending(0x0A000001, now + std::chrono::seconds(200)), 1u);
}

// A flood of refused addresses is kept to a bound, the first to end going.
TEST(RootServerBufferSenderHoldings, WaitingAddressesAreBounded) {
    BufferSenderHoldings holdings;
    const Clock::time_point now = Clock::now();
    const auto count = static_cast<std::uint32_t>(BufferSenderHoldings::kMostWaiting);
    for (std::uint32_t address = 1; address <= count + 10; ++address)
        holdings.NoteWaiting(address, now + std::chrono::seconds(address));
    EXPECT_EQ(holdings.GetWaitingCount(), BufferSenderHoldings::kMostWaiting);
    EXPECT_EQ(holdings.OthersContending(0, now + std::chrono::seconds(10)), BufferSenderHoldings::kMostWaiting);
    EXPECT_EQ(holdings.OthersContending(0, now + std::chrono::seconds(11)), BufferSenderHoldings::kMostWaiting - 1);
}

}  // namespace
