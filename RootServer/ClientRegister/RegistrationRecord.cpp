/*
 * Converts one registration record to a tab-separated text line and back. Writing emits all twelve
 * fields in a fixed order; reading splits the line at its tabs, then checks each field by
 * position, so both directions must keep the same order. The first three fields are required, and
 * the later ones read as 0 or false when absent or empty. Parsing reports bad input by returning
 * false, and the caller's record is set only once the whole line has passed.
 */
#include "RootServer/ClientRegister/RegistrationRecord.h"

#include <array>
#include <string_view>

#include "Sharewell/Base/Numerals.h"

namespace {

constexpr std::string_view kRelayPrefix = "Relay:";
constexpr std::size_t kFieldCount = 12;

// Empty text fails too, as do signs and spaces, so "-1" is refused before any number conversion.
bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A required number: digits only and within range.
template <typename T>
bool ParseRequired(std::string_view text, T& value) {
    if (!AllDigits(text)) return false;
    // A digit string too large for the type, such as 4294967296 for 32 bits, makes the conversion
    // throw; here that becomes an ordinary false.
    try {
        if constexpr (sizeof(T) == 8)
            value = ParseUInt64Numeral(ConstData(text));
        else
            value = ParseUInt32Numeral(ConstData(text));
    } catch (...) {
        return false;
    }
    return true;
}

// An optional number: missing or empty reads as 0.
template <typename T>
bool ParseOptional(std::string_view text, T& value) {
    if (text.empty()) {
        value = 0;
        return true;
    }
    return ParseRequired(text, value);
}

// Any nonzero number counts as set, so a field holding 2 reads as true and is written back as 1.
bool ParseFlag(std::string_view text, bool& flag) {
    std::uint32_t number = 0;
    if (!ParseOptional(text, number)) return false;
    flag = number != 0;
    return true;
}

}  // namespace

std::string FormatIPv4Address(std::uint32_t address) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (shift != 24) text.push_back('.');
        AppendUnsignedDecimal(text, (address >> shift) & 0xFFu);
    }
    return text;
}

bool ParseIPv4Address(ConstData text, std::uint32_t& address) {
    const std::string_view view = text.view();
    if (view.size() >= 16) return false;
    std::uint32_t result = 0;
    std::size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        // The last part runs to the end of the text, so a fifth part leaves a dot in it and fails
        // the digit check.
        const std::size_t dot = part < 3 ? view.find('.', start) : view.size();
        if (dot == std::string_view::npos) return false;
        std::uint32_t value = 0;
        if (!ParseRequired(view.substr(start, dot - start), value) || value > 255) return false;
        result = (result << 8) | value;
        start = dot + 1;
    }
    address = result;
    return true;
}

// Appends to what the buffer already holds. The closing newline must be cut off before parsing, or
// the last field fails its digit check.
void AppendRegistrationLine(std::string& out, const ClientRegistrationListItem& item) {
    AppendUnsignedDecimal(out, item.computerID);
    out.push_back('\t');
    if (item.throughRelay) out.append(kRelayPrefix);
    out.append(FormatIPv4Address(item.address));
    out.push_back('\t');
    AppendUnsignedDecimal(out, item.registrationTime);
    out.push_back('\t');
    AppendUnsignedDecimal(out, item.registrationSequence);
    out.append(item.resendPending ? "\t1\t" : "\t0\t");
    AppendUnsignedDecimal(out, item.reportSequence);
    out.append(item.isRelay ? "\t1\t" : "\t0\t");
    AppendUnsignedDecimal(out, item.parentID);
    out.push_back('\t');
    AppendUnsignedDecimal(out, item.originServer);
    out.push_back('\t');
    AppendUnsignedDecimal(out, item.originSequence);
    out.append(item.canHandleMVPings ? "\t1\t" : "\t0\t");
    AppendUnsignedDecimal(out, item.resendArgument2);
    out.push_back('\n');
}

bool ParseRegistrationLine(ConstData line, ClientRegistrationListItem& item) {
    // Fields the line doesn't reach stay empty views, which the optional parsers read as 0.
    std::array<std::string_view, kFieldCount> fields{};
    const std::string_view text = line.view();
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = text.find('\t', start);
        // Checked before storing, so a thirteenth field, even an empty one after a trailing tab,
        // never writes past the array.
        if (count == kFieldCount) return false;  // more fields than a record has
        fields[count++] = text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (count < 3) return false;

    ClientRegistrationListItem parsed;
    if (!ParseRequired(fields[0], parsed.computerID)) return false;
    std::string_view address = fields[1];
    // The match is case-sensitive: "relay:" stays in the text and the address parse then refuses
    // it.
    if (address.starts_with(kRelayPrefix)) {
        parsed.throughRelay = true;
        address.remove_prefix(kRelayPrefix.size());
    }
    if (!ParseIPv4Address(ConstData(address), parsed.address)) return false;
    if (!ParseRequired(fields[2], parsed.registrationTime)) return false;
    if (!ParseOptional(fields[3], parsed.registrationSequence) || !ParseFlag(fields[4], parsed.resendPending) ||
        !ParseOptional(fields[5], parsed.reportSequence) || !ParseFlag(fields[6], parsed.isRelay) ||
        !ParseOptional(fields[7], parsed.parentID) || !ParseOptional(fields[8], parsed.originServer) ||
        !ParseOptional(fields[9], parsed.originSequence) || !ParseFlag(fields[10], parsed.canHandleMVPings) ||
        !ParseOptional(fields[11], parsed.resendArgument2))
        return false;
    item = parsed;
    return true;
}
