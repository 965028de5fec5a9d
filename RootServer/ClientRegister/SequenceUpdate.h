#pragma once
// The filling service's bulk update of report sequence numbers: a POST whose
// body is "VNTSequenceUpdate 1.0", a zero byte, the record count N and N
// records of computer id and report sequence number, all numbers 32-bit
// big-endian; the body length must be exactly 26 + 8 x N. Each number is
// stored in the computer's registration, from where the next registration
// reply hands it to the agent.

#include <cstdint>

#include "Sharewell/Base/DataInterfaces.h"

class ClientRegistrationList;

// Applies records as they arrive (a record split across reads waits in an
// 8-byte buffer); End checks that exactly the expected count arrived.
class SequenceUpdatingDataSink : public DataReceiver {
public:
    SequenceUpdatingDataSink(ClientRegistrationList& list, std::uint32_t expected) : list_(list), expected_(expected) {}

    void Begin() override {}
    void Receive(ConstData data) override;
    // ExceptionPL "Sequence update expected %u records, but received %u
    // records." when the count differs or a partial record is left.
    void End() override;

    std::uint32_t GetApplied() const { return applied_; }

private:
    ClientRegistrationList& list_;
    std::uint32_t expected_;
    std::uint32_t applied_ = 0;
    unsigned char record_[8] = {};
    std::size_t held_ = 0;
};

// Reads the body through the writer and applies it. Every failure is an
// ExceptionPL with the text of the error reply; records applied before a
// failure stay applied.
void HandleSequenceUpdate(ClientWriter& writer, std::int64_t contentLength, ClientRegistrationList& list);
