#pragma once
// Reading an unsigned 32-bit decimal number from pushed bytes.

#include <cstdint>

#include "Sharewell/Base/DataInterfaces.h"

// Begin clears the value and both flags. Each decimal digit sets "digit
// seen" and is accumulated; white space (tab, LF, CR, blank) is skipped
// wherever it stands; any other byte, or a value above 4294967295, sets
// "bad" and stops the accumulation. End stores the value in the target only
// when a digit was seen and bad is clear; otherwise the target keeps its
// value.
class IntegerMaker : public DataReceiver {
public:
    IntegerMaker() = default;
    explicit IntegerMaker(std::uint32_t& target) : target_(&target) {}

    void SetTarget(std::uint32_t& target) { target_ = &target; }

    void Begin() override;
    void Receive(ConstData data) override;
    void End() override;

    bool SawDigit() const { return sawDigit_; }
    bool IsBad() const { return bad_; }
    // The value read so far (meaningful while bad is clear).
    std::uint32_t GetValue() const { return value_; }

private:
    std::uint32_t* target_ = nullptr;
    std::uint32_t value_ = 0;
    bool sawDigit_ = false;
    bool bad_ = false;
};
