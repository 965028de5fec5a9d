/*
 * Maps a period name to its length by trimming blanks and tabs at both ends and searching a fixed
 * table.
 */
#include "Sharewell/Trust/MastheadPeriod.h"

#include <array>
#include <utility>

#include "Sharewell/Base/TextCompare.h"

TimeInterval ParseMastheadPeriod(ConstData name) {
    static constexpr std::array<std::pair<const char*, std::int64_t>, 11> kPeriods{{
        {"fifteen minutes", 900},
        {"half hour", 1800},
        {"hour", 3600},
        {"eight hours", 28800},
        {"half day", 43200},
        {"day", 86400},
        {"two days", 172800},
        {"week", 604800},
        {"two weeks", 1209600},
        {"month", 2592000},
        {"two months", 5184000},
    }};
    // Trimming moves the ends of a view, so the caller's text is untouched.
    std::string_view text = name.view();
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    for (const auto& [periodName, seconds] : kPeriods) {
        if (EqualsIgnoringCase(text, periodName)) return TimeInterval::Seconds(seconds);
    }
    // Unknown and empty names give a day, so a masthead without the field still has a usable
    // period.
    return TimeInterval::Seconds(86400);
}
