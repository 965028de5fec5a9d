#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextCompareInternal.h"

#include <algorithm>
#include <cstring>

std::size_t TextLength(const char* text) { return text ? std::strlen(text) : 0; }

int CompareIgnoringCase(ConstData a, ConstData b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto left = static_cast<unsigned char>(AsciiLower(a.begin[i]));
        const auto right = static_cast<unsigned char>(AsciiLower(b.begin[i]));
        if (left != right) return left < right ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsIgnoringCase(ConstData a, ConstData b) { return a.size() == b.size() && CompareIgnoringCase(a, b) == 0; }

int CompareTextWithRange(const char* text, ConstData range) {
    const std::size_t length = TextLength(text);
    const std::size_t common = std::min(length, range.size());
    if (common > 0) {
        const int order = std::memcmp(text, range.begin, common);
        if (order != 0) return order < 0 ? -1 : 1;
    }
    if (length == range.size()) return 0;
    return length < range.size() ? -1 : 1;
}

bool TextsEqual(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }
