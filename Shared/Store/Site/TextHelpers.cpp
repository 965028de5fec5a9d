/*
 * Cuts action link texts at underscores and compares version vectors as ranges of components. The
 * range functions work on the caller's memory without copying it, so the components must outlive
 * the range.
 */
#include "Store/Site/TextHelpers.h"
#include "Store/Site/TextHelpersInternal.h"

#include <algorithm>

LinkText SplitLinkText(ConstData text) {
    LinkText parts{"Click ", "here", text.ToString()};
    std::string_view rest = text.view();
    const std::size_t first = rest.find('_');
    if (rest.empty() || first == std::string_view::npos) return parts;
    parts.beforeLink = std::string(rest.substr(0, first));
    rest = rest.substr(first + 1);
    const std::size_t second = rest.find('_');
    // With a single underscore the default link text stays and the remainder follows it: "A_B"
    // gives "A", "here", "B". Later underscores are left in the last part.
    if (!rest.empty() && second != std::string_view::npos) {
        parts.linkText = std::string(rest.substr(0, second));
        rest = rest.substr(second + 1);
    }
    parts.afterLink = std::string(rest);
    return parts;
}

std::string PrefixWithDoubleUnderscore(ConstData text) { return "__" + text.ToString(); }

// An all-zero range shrinks to an empty one; the begin test stops the loop before it reads ahead
// of the first component.
ComponentRange TrimTrailingZeroComponents(ComponentRange range) {
    while (range.end != range.begin && range.end[-1] == 0) --range.end;
    return range;
}

bool ManyVersionAtLeastEachComponent(ComponentRange first, ComponentRange second) {
    // The loop runs over the second range, so extra components of the first are ignored: {2,5,3}
    // passes against {1,5}.
    for (std::size_t i = 0; i < second.size(); ++i) {
        const std::uint32_t mine = i < first.size() ? first.begin[i] : 0;
        if (mine < second.begin[i]) return false;
    }
    return true;
}

bool ManyVersionGreaterFromFirstDifference(ComponentRange first, ComponentRange second) {
    std::size_t i = 0;
    while (i < first.size() && i < second.size() && first.begin[i] == second.begin[i]) ++i;
    if (i == first.size()) return false;
    // Leftover components count even when they are zero, so {1,2,0} is greater than {1,2}.
    if (i == second.size()) return true;
    for (; i < second.size(); ++i) {
        // Reached when the first range was higher earlier and then ended: {2} beats {1,0} but not
        // {1,1}.
        if (i == first.size()) return std::all_of(second.begin + i, second.end, [](std::uint32_t c) { return c == 0; });
        if (first.begin[i] < second.begin[i]) return false;
    }
    return true;
}

void ManyVersionComponentMaximum(ComponentRange first, ComponentRange second, std::uint32_t (&output)[128]) {
    std::fill(std::begin(output), std::end(output), 0u);
    // Capping at the array's size keeps longer vectors from writing past its end; their components
    // from position 128 on are dropped.
    const std::size_t longest = std::min<std::size_t>(128, std::max(first.size(), second.size()));
    for (std::size_t i = 0; i < longest; ++i) {
        const std::uint32_t a = i < first.size() ? first.begin[i] : 0;
        const std::uint32_t b = i < second.size() ? second.begin[i] : 0;
        output[i] = std::max(a, b);
    }
}
