#pragma once
// Line tees: pass every line event to several line receivers, in order.

#include <array>
#include <cstddef>
#include <cstdint>

#include "Sharewell/Base/DataInterfaces.h"

// Forwards Begin, ReceiveText, EndOfLine and End to each of its N receivers,
// first to last.
template <std::size_t N>
class LineTee : public LineReceiver {
public:
    LineTee() = default;
    explicit LineTee(const std::array<LineReceiver*, N>& outputs) : outputs_(outputs) {}

    void SetOutput(std::size_t index, LineReceiver& receiver) { outputs_.at(index) = &receiver; }

    void Begin(std::uint64_t offset) override {
        for (LineReceiver* output : outputs_) output->Begin(offset);
    }
    void ReceiveText(ConstData text) override {
        for (LineReceiver* output : outputs_) output->ReceiveText(text);
    }
    void EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) override {
        for (LineReceiver* output : outputs_) output->EndOfLine(startOffset, endOffset);
    }
    void End(std::uint64_t offset) override {
        for (LineReceiver* output : outputs_) output->End(offset);
    }

private:
    std::array<LineReceiver*, N> outputs_{};
};

class LineTee2 : public LineTee<2> {
public:
    LineTee2() = default;
    LineTee2(LineReceiver& first, LineReceiver& second) : LineTee<2>({&first, &second}) {}

    void Attach(LineReceiver& first, LineReceiver& second) {
        SetOutput(0, first);
        SetOutput(1, second);
    }
};
