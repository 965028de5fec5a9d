#pragma once
// Whether a parsed report is taken: its computer ID, its action-site epoch
// and its report-number range against the highest number taken so far for
// that computer. DecideReport is the rule itself, a function of the header
// and the stored state; ReportAcceptor applies it to a pass's state (the
// report-number map, the resend queue) and writes the refusal lines.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ReportIngest/Acceptance/ReportNumberMap.h"
#include "ReportIngest/Acceptance/ResendReportRequest.h"
#include "ReportIngest/Message/ResultsMessage.h"
#include "Sharewell/Base/Exceptions.h"

// The largest computer id the database holds: ComputerID is a 32-bit signed
// integer in COMPUTERS and in every results table.
inline constexpr std::uint32_t kLargestStoredComputerID = 2147483647;

// A report for a computer id the database cannot hold. Not a refusal of the
// protocol: its file is kept as a bad document.
class ComputerIDBeyondDatabase : public ExceptionPL {
public:
    explicit ComputerIDBeyondDatabase(std::uint32_t computerID);
};

// The fields of a message header that the checks read.
struct ReportHeader {
    std::uint32_t ComputerID = 0;
    std::string_view ActionSiteEpoch;
    std::uint32_t RangeStart = 0;
    std::uint32_t RangeEnd = 0;
};

enum class ReportVerdict {
    Accepted,
    InvalidComputer,   // computer ID 0
    WrongEpoch,        // a non-empty epoch that is not the expected one
    NoSequenceNumber,  // computer not in the map, not a full refresh: resend
    AlreadyReported,   // range end equals the stored number: no resend
    SequenceGap,       // a gap or an old range: resend
};

struct ReportDecision {
    ReportVerdict Verdict = ReportVerdict::Accepted;
    // The range end to use: raised to the start when the end lay below it
    // (not when sequence numbers are ignored).
    std::uint32_t RangeEnd = 0;
    // The stored number the range was checked against (none when the
    // computer is not in the map or the check did not look).
    std::optional<std::uint32_t> LastKnown;
    // For NoSequenceNumber and SequenceGap: the two arguments of the resend
    // request (last known or 0, and the range end).
    bool WantsResend = false;
    std::uint32_t ResendArgument = 0;
    std::uint32_t ResendArgument2 = 0;

    bool IsAccepted() const { return Verdict == ReportVerdict::Accepted; }
};

class ReportAcceptor {
public:
    // All references must outlive the acceptor.
    ReportAcceptor(ReportNumberMap& reportNumbers, std::string expectedEpoch, std::string serverURL,
                   ResendRequestSink& resendQueue, bool ignoreSequenceNumbers);

    // True when the message is taken; then its (possibly raised) range end is
    // stored for its computer (replaced, not maximised). A refusal changes
    // nothing but the resend queue and writes its log line.
    // ComputerIDBeyondDatabase, changing nothing, for a computer id above
    // kLargestStoredComputerID.
    bool AcceptReport(ResultsMessage& message);

    // The sequence part alone: adjusts the range end, may queue a resend
    // request, logs a refusal. Does not store the number.
    bool CheckReportSequence(ResultsMessage& message);

    const std::string& GetExpectedEpoch() const { return expectedEpoch_; }

private:
    bool Apply(const ReportDecision& decision, ResultsMessage& message);
    std::size_t QueueResend(const ReportDecision& decision, std::uint32_t computerID);

    ReportNumberMap& reportNumbers_;
    std::string expectedEpoch_;
    std::string serverURL_;
    ResendRequestSink& resendQueue_;
    bool ignoreSequenceNumbers_;
};
