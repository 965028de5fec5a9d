#pragma once
// Base64 (standard alphabet) to bytes. Only decoding is needed here: the
// writers of base64 text format their own lines.

#include <cstdint>
#include <string>

#include "Sharewell/Pipeline/DataFilter.h"

// Decodes the standard alphabet A-Z a-z 0-9 + /. Bytes outside the alphabet
// (line ends, blanks) are skipped. Padding is optional: "=" closes the
// current group and drops its leftover bits, so texts written with or without
// padding decode alike, and so do concatenated padded texts. A group cut off
// at the end of the data gives the whole bytes it holds.
class Base64Decoder : public DataFilter {
public:
    void Filter(ConstData& input, MutableData& output) override;
    void Reset();

private:
    std::uint32_t bits_ = 0;  // bits not yet written, in the low bitCount_ bits
    int bitCount_ = 0;
};

// A DataReceiver that decodes base64 text for a downstream receiver; Begin
// restarts the decoding and passes through, as End does.
class Base64DecodingDataMaker : public DataReceiver {
public:
    Base64DecodingDataMaker() = default;
    explicit Base64DecodingDataMaker(DataReceiver& receiver) { Attach(receiver); }

    void Attach(DataReceiver& receiver) { maker_.Attach(decoder_, receiver); }

    void Begin() override;
    void Receive(ConstData data) override;
    void End() override;

private:
    Base64Decoder decoder_;
    FilterDataMaker maker_;
};

std::string Base64DecodeToString(ConstData text);
