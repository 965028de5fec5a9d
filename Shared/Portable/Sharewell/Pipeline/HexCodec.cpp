#include "Sharewell/Pipeline/HexCodec.h"

namespace {
constexpr char kLowerHexDigits[] = "0123456789abcdef";
}

void HexEncoder::Filter(ConstData& input, MutableData& output) {
    while (input.begin != input.end && output.size() >= 2) {
        const auto byte = static_cast<unsigned char>(*input.begin++);
        *output.begin++ = kLowerHexDigits[byte >> 4];
        *output.begin++ = kLowerHexDigits[byte & 0x0F];
    }
}

void HexDecoder::Filter(ConstData& input, MutableData& output) {
    while (input.begin != input.end) {
        const int value = HexDigitValueOrNone(*input.begin);
        if (value < 0) {
            ++input.begin;
            continue;
        }
        if (!haveHighDigit_) {
            highDigit_ = static_cast<unsigned char>(value);
            haveHighDigit_ = true;
            ++input.begin;
            continue;
        }
        if (output.empty()) return;  // the second digit stays unread until there is room
        *output.begin++ = static_cast<char>((highDigit_ << 4) | value);
        haveHighDigit_ = false;
        ++input.begin;
    }
}

std::string HexEncodeToString(ConstData data) {
    HexEncoder encoder;
    return FilterToString(encoder, data);
}

std::size_t DecodeHexInto(ConstData text, MutableData output) {
    HexDecoder decoder;
    char* const start = output.begin;
    decoder.Filter(text, output);
    return static_cast<std::size_t>(output.begin - start);
}
