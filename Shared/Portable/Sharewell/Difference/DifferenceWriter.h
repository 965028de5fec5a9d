#pragma once
// Encoding difference operations as difference data.

#include <cstdint>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Difference/DifferenceReceiver.h"

// Writes the operations it receives as difference data into an output
// receiver (not owned). Consecutive Copies and consecutive Skips are merged
// into one operation; a Skip followed by Inserts is carried over them and
// written just before the next Copy (an Insert moves only the output, a Skip
// only the old position, so the two commute). A trailing Skip is dropped.
// Zero counts and empty ranges write nothing. Each operation is written with
// the fewest length bytes that hold its length.
//
// A merged or given length above kLongestDifferenceOperation is written as
// several operations, so that files beyond 2 GB stay readable by the one-pass
// applier.
class DifferenceWriter : public DifferenceReceiver {
public:
    explicit DifferenceWriter(DataReceiver& output) : output_(output) {}

    // Clears both pending counts and begins the output.
    void Begin() override;
    void Insert(ConstData bytes) override;
    void Skip(std::uint32_t count) override;
    void Copy(std::uint32_t count) override;
    // Writes a pending Copy, drops a pending Skip, ends the output.
    void End() override;

    // One operation byte (code OR n) and its n length bytes, as one Receive.
    void WriteInstruction(DifferenceOperationCode code, std::uint32_t value);

private:
    void FlushCopy();
    void FlushSkip();

    DataReceiver& output_;
    std::uint64_t pendingCopy_ = 0;
    std::uint64_t pendingSkip_ = 0;
};
