/*
 * Turns override text into a sorted list of key and translation pairs, which Find searches by
 * bisection. The list is filled and sorted once, in the constructor; the file variant only
 * supplies the text.
 */
#include "Sharewell/Format/FormatOverrideFile.h"

#include <algorithm>

#include "Sharewell/Files/WholeFiles.h"

FormatOverrideText::FormatOverrideText(std::string text) {
    std::string_view rest = text;
    while (!rest.empty()) {
        // The minimum turns "not found" into the rest of the text, so a last line without an end
        // is still taken.
        const std::size_t lineEnd = std::min(rest.find_first_of("\r\n"), rest.size());
        const std::string_view line = rest.substr(0, lineEnd);
        rest.remove_prefix(std::min(lineEnd + 1, rest.size()));

        const std::size_t firstTab = line.find('\t');
        if (firstTab == std::string_view::npos || firstTab == 0) continue;
        const std::size_t lastTab = line.rfind('\t');
        entries_.push_back({std::string(line.substr(0, firstTab)), std::string(line.substr(lastTab + 1))});
    }
    // Find returns the first of several equal keys, so the sort must be stable to keep them in
    // file order.
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
}

FormatOverrideText::~FormatOverrideText() = default;

const std::string* FormatOverrideText::Find(std::string_view key) const noexcept {
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), key,
                                        [](const Entry& entry, std::string_view k) { return entry.key < k; });
    return (found != entries_.end() && found->key == key) ? &found->translation : nullptr;
}

FormatOverrideFile::FormatOverrideFile(const FileLocation& location) : FormatOverrideText(ReadFileToString(location)) {}
