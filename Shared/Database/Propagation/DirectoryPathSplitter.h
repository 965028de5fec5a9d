#pragma once
// Splitting a directory path (a distinguished name such as
// "CN=pc1,OU=Sales,DC=example,DC=com") into its components, counted from
// the end of the name (the root side).

#include <cstddef>
#include <vector>

#include "Sharewell/Base/ConstData.h"

class DirectoryPathSplitter {
public:
    // Splits at every comma that is neither quoted ("...") nor escaped
    // (after a backslash). A last component that is exactly "DC=COM"
    // (ASCII case ignored) is dropped when another component stays; then
    // the result is true. The text must outlive the splitter.
    bool Split(ConstData text);

    std::size_t GetComponentCount() const { return boundaries_.empty() ? 0 : boundaries_.size() - 1; }
    // The component at a position counted from the end (0 is the last);
    // empty beyond the first.
    ConstData Component(std::size_t position) const;
    // From the start of that component to the end of the whole text.
    ConstData SuffixFrom(std::size_t position) const;

private:
    // Start offset of component k counted from the start.
    std::size_t StartOf(std::size_t k) const { return k == 0 ? 0 : boundaries_[k] + 1; }

    ConstData text_;
    std::vector<std::size_t> boundaries_;
};
