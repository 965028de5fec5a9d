#include "Sharewell/Pipeline/Base64Decoder.h"

#include <array>

namespace {

constexpr signed char kNotInAlphabet = -1;
constexpr signed char kPadding = -2;

constexpr std::array<signed char, 256> MakeDecodingTable() {
    std::array<signed char, 256> table{};
    for (auto& entry : table) entry = kNotInAlphabet;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    table[static_cast<unsigned char>('=')] = kPadding;
    return table;
}

constexpr std::array<signed char, 256> kDecodingTable = MakeDecodingTable();

}  // namespace

void Base64Decoder::Reset() {
    bits_ = 0;
    bitCount_ = 0;
}

void Base64Decoder::Filter(ConstData& input, MutableData& output) {
    while (input.begin != input.end) {
        const signed char value = kDecodingTable[static_cast<unsigned char>(*input.begin)];
        if (value == kNotInAlphabet) {
            ++input.begin;
            continue;
        }
        if (value == kPadding) {
            Reset();
            ++input.begin;
            continue;
        }
        if (bitCount_ + 6 >= 8 && output.empty()) return;
        ++input.begin;
        bits_ = (bits_ << 6) | static_cast<std::uint32_t>(value);
        bitCount_ += 6;
        if (bitCount_ >= 8) {
            bitCount_ -= 8;
            *output.begin++ = static_cast<char>((bits_ >> bitCount_) & 0xFF);
            bits_ &= (1u << bitCount_) - 1;
        }
    }
}

void Base64DecodingDataMaker::Begin() {
    decoder_.Reset();
    maker_.Begin();
}

void Base64DecodingDataMaker::Receive(ConstData data) { maker_.Receive(data); }

void Base64DecodingDataMaker::End() { maker_.End(); }

std::string Base64DecodeToString(ConstData text) {
    Base64Decoder decoder;
    return FilterToString(decoder, text);
}
