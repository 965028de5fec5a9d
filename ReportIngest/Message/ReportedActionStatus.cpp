/*
 * Decodes a status text into fields and derives one state code from them. The constructor walks
 * the text once and hands each pair to ApplyPair, which ignores unknown keys and lets a later pair
 * overwrite an earlier one, except for the line number. ComputeState reads only the fields; its
 * tests overlap, so their order decides the result.
 */
#include "ReportIngest/Message/ReportedActionStatus.h"

#include <algorithm>

#include "Sharewell/Base/Numerals.h"

namespace {

// Caps instead of wrapping: with a maximum of 65535, 70000 becomes 65535, not 4464. Text that is
// no 32-bit numeral raises before the cap applies.
std::uint32_t Number(std::string_view value, std::uint32_t maximum) {
    return std::min(ParseUInt32Numeral(ConstData(value)), maximum);
}

std::uint16_t Number16(std::string_view value) { return static_cast<std::uint16_t>(Number(value, 0xFFFFu)); }
std::uint8_t Number8(std::string_view value) { return static_cast<std::uint8_t>(Number(value, 0xFFu)); }

// Called only for a nonzero constraint; with 0, ComputeState goes by the system constraint
// instead.
int StateOfConstraint(std::uint8_t constraint) {
    switch (constraint) {
        case 1: return 16;
        case 2: return 11;
        case 3: return 12;
        case 4: return 15;
        case 5: return 4;
        case 6: return 9;
        case 7: return 4;
        case 8: return 10;
        case 9: return 5;
        case 11: return 25;
        default: return -1;  // 10 and 12 or more name no state
    }
}

// 19, 21 and 26 would give -1 here, but ComputeState answers them before it calls this.
int StateOfSystemConstraint(std::uint8_t constraint) {
    switch (constraint) {
        case 0: return 1;
        case 1: return -2;
        case 2: return -3;
        case 3: return 5;
        case 4: return -4;
        case 5: return -5;
        case 6: return 15;
        case 8: return 14;
        case 9: return 6;
        case 10: return -6;
        case 11: return 7;
        case 12: return 19;
        case 17: return 8;
        case 18: return 21;
        case 20: return 22;
        case 22: return 23;
        case 23: return -11;
        case 24: return -10;
        case 25: return -12;
        case 27: return 26;
        case 28: return 4;
        case 29: return 27;
        case 30: return 28;
        default: return -1;  // 7, 13 to 16, 19, 21, 26 and 31 or more
    }
}

}  // namespace

ReportedActionStatus::ReportedActionStatus(std::string_view text, bool isFailure) {
    if (isFailure) {
        Unparsed = true;
        return;
    }
    bool lineFromOffer = false;
    std::size_t position = 0;
    while (position < text.size()) {
        // The first character is skipped whatever it is, so "act=1" without its colon yields the
        // unknown key "ct".
        ++position;  // the first character, then the ":" that ended a pair
        if (position >= text.size()) break;
        std::size_t end = text.find(':', position);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view pair = text.substr(position, end - position);
        position = end;
        // Only the first "=" splits the pair; any later one stays in the value.
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            ApplyPair(pair, std::string_view(), false, lineFromOffer);
        } else {
            ApplyPair(pair.substr(0, equals), pair.substr(equals + 1), true, lineFromOffer);
        }
    }
}

void ReportedActionStatus::ApplyPair(std::string_view key, std::string_view value, bool hasValue, bool& lineFromOffer) {
    // A flag compares its value; a pair without "=" has none, so it compares
    // as different. A numeric key without a value reads the empty text, which
    // is no numeral.
    const bool isOne = hasValue && value == "1";
    const bool isTrue = hasValue && value == "True";
    if (key == "ac") {
        Ac = Number16(value);
    } else if (key == "fac") {
        Fac = Number16(value);
    } else if (key == "al") {
        const std::uint8_t line = Number8(value);
        // The value is converted even when the offer's line stands, so a bad numeral still raises.
        if (!lineFromOffer) Line = line;
    } else if (key == "sao") {
        OfferGiven = true;
        lineFromOffer = true;
        Line = Number8(value);
    } else if (key == "ast") {
        // Widened to 64 bits before the multiplication, since the microseconds of most 32-bit
        // second counts do not fit in 32 bits.
        StartTime = Instant(static_cast<std::int64_t>(ParseUInt32Numeral(ConstData(value))) * 1000000);
    } else if (key == "lat") {
        EndTime = Instant(static_cast<std::int64_t>(ParseUInt32Numeral(ConstData(value))) * 1000000);
    } else if (key == "act") {
        Active = isOne;
    } else if (key == "constrained") {
        Constrained = isOne;
    } else if (key == "pending") {
        Pending = isOne;
    } else if (key == "pr") {
        Restart = isOne;
    } else if (key == "pl") {
        Login = isOne;
    } else if (key == "constraint") {
        Constraint = Number8(value);
    } else if (key == "sysconstraint") {
        SystemConstraint = Number8(value);
    } else if (key == "df") {
        DownloadFailureGiven = true;
        DownloadFailure = Number8(value);
    } else if (key == "adc") {
        Cancelled = isTrue;
    } else if (key == "adwu") {
        UserInput = isTrue;
    } else if (key == "notexpired") {
        // The sense is inverted: any value but "True", or none, means expired, while an absent key
        // leaves Expired false.
        Expired = !isTrue;
    } else if (key == "relevant") {
        Relevant = isTrue;
    }
}

int ReportedActionStatus::ComputeState() const {
    // The result when no constraint or activity decides: the failure count comes first, and expiry
    // counts only for a relevant action without failures.
    auto finalRule = [this]() {
        if (!Relevant) return Fac != 0 ? 3 : 0;
        if (Fac != 0) return 4;
        return Expired ? 20 : 0;
    };

    if (Unparsed) return -1;
    // A given download result outranks every other field: ":df=0:act=1:pl=1" is 18, although
    // active and login are set.
    if (DownloadFailureGiven) {
        switch (DownloadFailure) {
            case 0: return 18;
            case 1: return -7;
            case 2: return -8;
            default: return -1;
        }
    }
    if (Restart && !Active) return 7;
    if (Login) return 19;
    if (UserInput) return 8;
    if (Cancelled) return 17;
    // Tested before the pending and active check below, so it holds for an idle action too.
    if (Constrained && Constraint == 0 && SystemConstraint == 19) return 17;
    if (Constrained) {
        if (Constraint == 0 && SystemConstraint == 26) return -6;
        if (Constraint == 0 && SystemConstraint == 21) return Relevant ? 4 : 24;
        // A constraint counts only while the action is pending or active:
        // ":constrained=1:constraint=6:fac=2" gives 3, and 9 once pending=1 is added.
        if (!Pending && !Active) return finalRule();
        if (Constraint != 0) return StateOfConstraint(Constraint);
        if (Active && Line == 0) return 8;
        return StateOfSystemConstraint(SystemConstraint);
    }
    if (Active) return 2;
    return finalRule();
}
