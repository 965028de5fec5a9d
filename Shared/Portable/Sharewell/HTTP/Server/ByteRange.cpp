/*
 * Turns a Range header and a file size into the part of the file to send, keeping no state.
 * ParseByteRange trims the header, checks its unit, splits it at the first dash and reads each
 * side with ReadNumber. Whatever it cannot read gives the default whole range; a well-formed range
 * that holds no byte of the file is unsatisfiable instead.
 */
#include "Sharewell/HTTP/Server/ByteRange.h"

#include <optional>

#include "Sharewell/Base/TextCompare.h"

namespace {

std::string_view TrimSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Decimal digits only, at most 18 of them so no value overflows.
std::optional<std::uint64_t> ReadNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

}  // namespace

ByteRange ParseByteRange(const char* header, std::uint64_t size) {
    ByteRange whole;
    if (!header) return whole;
    std::string_view text = TrimSpacesAndTabs(header);
    constexpr std::string_view kUnit = "bytes=";
    if (text.size() < kUnit.size() || !EqualsIgnoringCase(ConstData(text.substr(0, kUnit.size())), ConstData(kUnit)))
        return whole;
    text = TrimSpacesAndTabs(text.substr(kUnit.size()));
    if (text.find(',') != std::string_view::npos) return whole;
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return whole;
    const std::string_view firstText = TrimSpacesAndTabs(text.substr(0, dash));
    const std::string_view lastText = TrimSpacesAndTabs(text.substr(dash + 1));

    ByteRange range;
    range.kind = ByteRange::kPartial;
    if (firstText.empty()) {
        const auto suffix = ReadNumber(lastText);
        if (!suffix) return whole;
        if (*suffix == 0 || size == 0) return ByteRange{ByteRange::kUnsatisfiable, 0, 0};
        // Of 1000 bytes, "bytes=-30" gives first 970 and length 30; "bytes=-5000" gives all 1000,
        // still as a partial range.
        range.length = *suffix < size ? *suffix : size;
        range.first = size - range.length;
        return range;
    }
    const auto first = ReadNumber(firstText);
    if (!first) return whole;
    // An empty file must not reach size - 1, which would wrap round; the check of first below then
    // refuses it.
    std::uint64_t last = size ? size - 1 : 0;
    if (!lastText.empty()) {
        const auto requestedLast = ReadNumber(lastText);
        if (!requestedLast || *requestedLast < *first) return whole;
        if (*requestedLast < last) last = *requestedLast;
    }
    // From here first <= last holds, so the length is at least 1: "bytes=990-2000" of 1000 bytes
    // has last 999 and length 10.
    if (*first >= size) return ByteRange{ByteRange::kUnsatisfiable, 0, 0};
    range.first = *first;
    range.length = last - *first + 1;
    return range;
}
