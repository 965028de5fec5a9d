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
// (raised once its length is complete), and at End for a stream that stops
// inside an operation. Operations passed before a failure stay passed.
class DifferenceMaker : public DataReceiver {
public:
    explicit DifferenceMaker(DifferenceReceiver& target) : target_(target) {}

    void Begin() override;
    void Receive(ConstData data) override;
    void End() override;

private:
    void CompleteOperation();

    DifferenceReceiver& target_;
    unsigned code_ = 0;
    std::uint32_t length_ = 0;
    unsigned lengthBytesExpected_ = 0;
    unsigned shift_ = 0;
    std::uint32_t insertedBytesExpected_ = 0;
};
