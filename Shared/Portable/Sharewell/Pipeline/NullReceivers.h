#pragma once
// Receivers that drop everything: the default destination for header fields,
// bodies and digests nobody asked for.

#include "Sharewell/Base/DataInterfaces.h"

class NullDataReceiver : public DataReceiver {
public:
    void Receive(ConstData) override {}
};

class NullLineReceiver : public LineReceiver {
public:
    void ReceiveText(ConstData) override {}
    void EndOfLine(std::uint64_t, std::uint64_t) override {}
};

// Process-wide instances; they hold no state, so any thread may use them.
NullDataReceiver& GetNullDataReceiver();
NullLineReceiver& GetNullLineReceiver();
