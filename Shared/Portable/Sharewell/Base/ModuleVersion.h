#pragma once
// Version numbers of loadable modules: up to four 16-bit parts, as a
// library's version block carries them ("7.0.9.110").

#include <cstddef>
#include <cstdint>

struct ModuleVersion {
    std::uint16_t parts[4] = {};
    unsigned count = 0;  // 0 to 4

    // True when both versions have at least three parts and the first three
    // are equal; a fourth part is not looked at.
    bool MatchesFirstThree(const ModuleVersion& required) const;
    // Part by part over the shorter of the two counts: the first differing
    // part decides; equal common parts are not less (7.0 is not less than 7.0.1).
    bool IsLessThan(const ModuleVersion& other) const;
};

// One to four runs of decimal digits separated by "." or ","; an empty part
// counts as 0 ("7..9" is 7, 0, 9). An empty text, any other character, a
// part above 65535 or a fifth part gives four parts of 0 (0.0.0.0), which
// matches no version that starts with a non-zero part.
ModuleVersion ParseVersionText(const char* text, std::size_t length);
