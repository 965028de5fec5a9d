/*
 * Judges a parsed report and carries the decision out on a pass's state. AcceptReport throws for
 * ids too large to store, then CheckReportSequence looks up the computer's number, lets
 * DecideReport judge the header against it and hands the result to Apply. DecideReport touches no
 * state; Apply writes the range end back, logs refusals and queues resend requests. The map is
 * written last, in AcceptReport, so a refused report leaves it as it was. Each report is judged
 * against what earlier ones stored, so the order of calls matters.
 */
#include "ReportIngest/Acceptance/ReportAcceptance.h"

#include <utility>

#include "ReportIngest/Acceptance/ReportAcceptanceInternal.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Log/LogStream.h"

ResendRequestSink::~ResendRequestSink() = default;

ReportDecision DecideReport(const ReportHeader& header, std::optional<std::uint32_t> storedNumber,
                            std::string_view expectedEpoch, bool ignoreSequenceNumbers) {
    ReportDecision decision;
    decision.RangeEnd = header.RangeEnd;
    // This check and the epoch check come before the ignoreSequenceNumbers exit, so that switch
    // does not turn them off.
    if (header.ComputerID == 0) {
        decision.Verdict = ReportVerdict::InvalidComputer;
        return decision;
    }
    // An empty epoch passes unchecked; any other must match exactly, letter case included.
    if (!header.ActionSiteEpoch.empty() && header.ActionSiteEpoch != expectedEpoch) {
        decision.Verdict = ReportVerdict::WrongEpoch;
        return decision;
    }
    // Leaves before the end is raised, so a range (15, 11) keeps 11 here.
    if (ignoreSequenceNumbers) return decision;

    const std::uint32_t start = header.RangeStart;
    if (decision.RangeEnd < start) decision.RangeEnd = start;
    const std::uint32_t end = decision.RangeEnd;
    // Taken without a look at the stored number, which may be missing or higher than this end.
    if (start == 0) return decision;  // a full refresh

    if (!storedNumber) {
        decision.Verdict = ReportVerdict::NoSequenceNumber;
        decision.WantsResend = true;
        decision.ResendArgument = 0;
        decision.ResendArgument2 = end;
        return decision;
    }
    // Unsigned 32-bit arithmetic throughout, as the agents count.
    const std::uint32_t last = *storedNumber;
    // Wraps to 0 after 4294967295; start is at least 1 here, so every later range then counts as a
    // gap until a full refresh.
    const std::uint32_t next = last + 1u;
    decision.LastKnown = last;
    // With 10 stored, (11, 15) and the overlapping (8, 12) pass, since nothing is missing between
    // and the end brings something new.
    if (start <= next && end > last) return decision;
    if (start <= next && end == last) {
        decision.Verdict = ReportVerdict::AlreadyReported;
        return decision;
    }
    // With 10 stored, this is reached by (12, 14), which skips 11, and by (2, 9), which ends below
    // 10.
    decision.Verdict = ReportVerdict::SequenceGap;
    decision.WantsResend = true;
    decision.ResendArgument = last;
    decision.ResendArgument2 = end;
    return decision;
}

ReportAcceptor::ReportAcceptor(ReportNumberMap& reportNumbers, std::string expectedEpoch, std::string serverURL,
                               ResendRequestSink& resendQueue, bool ignoreSequenceNumbers)
    : reportNumbers_(reportNumbers),
      expectedEpoch_(std::move(expectedEpoch)),
      serverURL_(std::move(serverURL)),
      resendQueue_(resendQueue),
      ignoreSequenceNumbers_(ignoreSequenceNumbers) {}

ComputerIDBeyondDatabase::ComputerIDBeyondDatabase(std::uint32_t computerID)
    : ExceptionPL("The report's computer id " + FormatUnsignedDecimal(computerID) +
                  " is beyond the database's computer ids (at most " + FormatUnsignedDecimal(kLargestStoredComputerID) +
                  ").") {}

bool ReportAcceptor::AcceptReport(ResultsMessage& message) {
    if (message.ComputerID > kLargestStoredComputerID) throw ComputerIDBeyondDatabase(message.ComputerID);
    if (!CheckReportSequence(message)) return false;
    reportNumbers_[message.ComputerID] = message.ReportSequenceRangeEnd;
    return true;
}

bool ReportAcceptor::CheckReportSequence(ResultsMessage& message) {
    std::optional<std::uint32_t> stored;
    if (const auto it = reportNumbers_.find(message.ComputerID); it != reportNumbers_.end()) stored = it->second;
    // The header's epoch is a view into the message, which outlives this call.
    const ReportHeader header{message.ComputerID, message.ActionSiteEpoch, message.ReportSequenceRangeStart,
                              message.ReportSequenceRangeEnd};
    return Apply(DecideReport(header, stored, expectedEpoch_, ignoreSequenceNumbers_), message);
}

std::size_t ReportAcceptor::QueueResend(const ReportDecision& decision, std::uint32_t computerID) {
    // At the limit the request is dropped, yet the message is still refused; the returned length
    // goes into the log line.
    if (resendQueue_.Size() < kResendQueueLimit) {
        resendQueue_.Push(
            ResendReportRequest{computerID, decision.ResendArgument, decision.ResendArgument2, serverURL_});
    }
    return resendQueue_.Size();
}

bool ReportAcceptor::Apply(const ReportDecision& decision, ResultsMessage& message) {
    const std::uint32_t computer = message.ComputerID;
    const std::uint32_t start = message.ReportSequenceRangeStart;
    // Done before the verdict is looked at: AcceptReport stores this field afterwards, and a
    // refused message carries the raised end too.
    message.ReportSequenceRangeEnd = decision.RangeEnd;
    switch (decision.Verdict) {
        case ReportVerdict::Accepted: return true;
        case ReportVerdict::InvalidComputer:
            LogStream("critical") << "Discarding message because it was reported from the invalid computer id '0'.";
            return false;
        case ReportVerdict::WrongEpoch:
            LogStream("critical") << "Discarding message from computer " << computer
                                  << " because it has the invalid action site epoch '" << message.ActionSiteEpoch
                                  << "' (ought to be '" << expectedEpoch_ << "').";
            return false;
        case ReportVerdict::NoSequenceNumber: {
            const std::size_t length = QueueResend(decision, computer);
            LogStream("debug") << "Discarding message with sequence range (" << start << ", " << decision.RangeEnd
                               << ") from computer " << computer << " because we have no existing sequence number. "
                               << "(queue length of " << length << ")";
            return false;
        }
        case ReportVerdict::AlreadyReported:
            LogStream("debug") << "Discarding message from computer " << computer
                               << " because its sequence range end was " << decision.RangeEnd
                               << ", which has already been reported.";
            return false;
        // DecideReport sets LastKnown before it can give this verdict, so the dereference below
        // has a value.
        case ReportVerdict::SequenceGap: {
            const std::size_t length = QueueResend(decision, computer);
            LogStream("debug") << "Discarding message with sequence range (" << start << ", " << decision.RangeEnd
                               << ") from computer " << computer << " because last known sequence number was "
                               << *decision.LastKnown << ". (queue length of " << length << ")";
            return false;
        }
    }
    return false;
}
