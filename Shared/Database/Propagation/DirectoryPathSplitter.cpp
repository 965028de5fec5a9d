/*
 * Finds the separating commas in one pass and afterwards cuts components out of the text as views,
 * without copying. After Split, boundaries_ holds 0, the comma offsets and the end offset, so n
 * components need n + 1 entries.
 */
#include "Database/Propagation/DirectoryPathSplitter.h"

#include "Sharewell/Base/TextCompare.h"

bool DirectoryPathSplitter::Split(ConstData text) {
    text_ = text;
    boundaries_.clear();
    boundaries_.push_back(0);
    bool escaped = false;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text.begin[i];
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == ',' && !quoted) {
            boundaries_.push_back(i);
        } else if (c == '"') {
            quoted = !quoted;
        }
    }
    boundaries_.push_back(text.size());
    // For "CN=a,DC=com" the boundaries are 0, 4, 11, so last is 1 and the component starts at 5,
    // past the comma. Popping 11 leaves 0, 4: the comma's offset becomes the new end.
    const std::size_t last = boundaries_.size() - 2;
    const ConstData lastComponent(text.begin + StartOf(last), text.begin + text.size());
    if (boundaries_.size() > 2 && EqualsIgnoringCase(lastComponent, "DC=COM")) {
        boundaries_.pop_back();
        return true;
    }
    return false;
}

ConstData DirectoryPathSplitter::Component(std::size_t position) const {
    if (position >= GetComponentCount()) return ConstData();
    // Turns the root-side position into a start-side index: of three components, position 0 is k =
    // 2.
    const std::size_t k = GetComponentCount() - 1 - position;
    return ConstData(text_.begin + StartOf(k), text_.begin + boundaries_[k + 1]);
}

ConstData DirectoryPathSplitter::SuffixFrom(std::size_t position) const {
    if (position >= GetComponentCount()) return ConstData();
    const std::size_t k = GetComponentCount() - 1 - position;
    return ConstData(text_.begin + StartOf(k), text_.begin + boundaries_.back());
}
