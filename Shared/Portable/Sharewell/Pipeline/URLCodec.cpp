#include "Sharewell/Pipeline/URLCodec.h"

#include "Sharewell/Pipeline/HexCodec.h"

namespace {
constexpr char kPercentHexDigits[] = "0123456789abcdef";
}

const CharacterSet& GetURLUnreservedCharacters() {
    static const CharacterSet unreserved = [] {
        CharacterSet set;
        set.AddRange('A', 'Z').AddRange('a', 'z').AddRange('0', '9').Add("-_.!~*'()");
        return set;
    }();
    return unreserved;
}

void URLEncoder::Filter(ConstData& input, MutableData& output) {
    while (input.begin != input.end) {
        const auto byte = static_cast<unsigned char>(*input.begin);
        if (keep_.Contains(byte)) {
            if (output.empty()) return;
            *output.begin++ = static_cast<char>(byte);
        } else {
            if (output.size() < 3) return;
            *output.begin++ = '%';
            *output.begin++ = kPercentHexDigits[byte >> 4];
            *output.begin++ = kPercentHexDigits[byte & 0x0F];
        }
        ++input.begin;
    }
}

// Writes as many held bytes as fit; true when none is left.
bool URLDecoder::WriteHeld(MutableData& output) {
    int written = 0;
    while (written < heldCount_ && !output.empty()) *output.begin++ = held_[written++];
    if (written == 1 && heldCount_ == 2) held_[0] = held_[1];
    heldCount_ -= written;
    return heldCount_ == 0;
}

void URLDecoder::Filter(ConstData& input, MutableData& output) {
    while (input.begin != input.end) {
        const char c = *input.begin;
        if (flushing_) {
            // Held bytes that turned out to be no escape go out before anything else.
            if (!WriteHeld(output)) return;
            flushing_ = false;
        }
        if (heldCount_ == 0) {
            if (c == '%') {
                held_[heldCount_++] = c;
            } else {
                if (output.empty()) return;
                *output.begin++ = c;
            }
            ++input.begin;
            continue;
        }
        if (HexDigitValueOrNone(c) < 0) {
            // Not an escape: the held bytes are copied; this byte is looked at
            // again with nothing held, as it may start an escape itself.
            flushing_ = true;
            continue;
        }
        if (heldCount_ == 1) {
            held_[heldCount_++] = c;
            ++input.begin;
            continue;
        }
        if (output.empty()) return;
        *output.begin++ = static_cast<char>((HexDigitValueOrNone(held_[1]) << 4) | HexDigitValueOrNone(c));
        heldCount_ = 0;
        ++input.begin;
    }
}

bool URLDecoder::Finish(MutableData& output) {
    flushing_ = false;
    return WriteHeld(output);
}
