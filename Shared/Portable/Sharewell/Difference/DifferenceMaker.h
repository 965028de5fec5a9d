#pragma once
// Decoding difference data back into operations.

#include <cstdint>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Difference/DifferenceReceiver.h"

// A DataReceiver that reads difference data and drives a DifferenceReceiver
// (not owned) with its operations. The input may be split at any byte
// boundary across Receive calls; inserted bytes pass through without being
// copied, in runs as long as each call allows. IllFormedDifferenceData for
// a low nibble of 0 or above 4, for a code other than Insert, Skip and Copy
// or a length above `longestOperation` (both raised once the length is
// complete), and at End for a stream that stops inside an operation.
// Operations passed before a failure stay passed.
//
// This is the one decoder of the format: the one-pass applier of file-set
// records (ApplyDifferenceRecord.h) drives it too.
class DifferenceMaker : public DataReceiver {
public:
    explicit DifferenceMaker(DifferenceReceiver& target, std::uint32_t longestOperation = 0xFFFFFFFFu)
        : target_(target), longestOperation_(longestOperation) {}

    void Begin() override;
    void Receive(ConstData data) override;
    void End() override;

    // True when the data so far ends with a whole operation (or is empty).
    bool IsBetweenOperations() const { return lengthBytesExpected_ == 0 && insertedBytesExpected_ == 0; }

private:
    void CompleteOperation();

    DifferenceReceiver& target_;
    std::uint32_t longestOperation_;
    unsigned code_ = 0;
    std::uint32_t length_ = 0;
    unsigned lengthBytesExpected_ = 0;
    unsigned shift_ = 0;
    std::uint32_t insertedBytesExpected_ = 0;
};
