#pragma once
// Tees: forward every call to several receivers, in order.

#include <array>
#include <cstddef>

#include "Sharewell/Base/DataInterfaces.h"

// Forwards Begin, Receive and End to each of its N receivers, first to last.
template <std::size_t N>
class DataTee : public DataReceiver {
public:
    DataTee() = default;
    explicit DataTee(const std::array<DataReceiver*, N>& outputs) : outputs_(outputs) {}

    void SetOutput(std::size_t index, DataReceiver& receiver) { outputs_.at(index) = &receiver; }

    void Begin() override {
        for (DataReceiver* output : outputs_) output->Begin();
    }
    void Receive(ConstData data) override {
        for (DataReceiver* output : outputs_) output->Receive(data);
    }
    void End() override {
        for (DataReceiver* output : outputs_) output->End();
    }

private:
    std::array<DataReceiver*, N> outputs_{};
};

class DataTee2 : public DataTee<2> {
public:
    DataTee2() = default;
    DataTee2(DataReceiver& first, DataReceiver& second) : DataTee<2>({&first, &second}) {}

    void Attach(DataReceiver& first, DataReceiver& second) {
        SetOutput(0, first);
        SetOutput(1, second);
    }
};
