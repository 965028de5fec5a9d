#pragma once
// Small text helpers of the content stores: the three texts of an action
// link, and the version-vector comparisons that work on component ranges
// (the text form and the plain comparisons are ManyVersion's, in
// Sharewell/Trust/ManyVersion.h).

#include <cstddef>
#include <cstdint>
#include <string>

#include "Sharewell/Base/ConstData.h"

// The record of an action link: the text before the link, the link text and
// the text after the link.
struct LinkText {
    std::string beforeLink;
    std::string linkText;
    std::string afterLink;

    bool operator==(const LinkText&) const = default;
};

// "Click ", "here" and the whole text; the text up to its first "_" becomes
// the text before the link, and of the rest the text up to the next "_" the
// link text.
LinkText SplitLinkText(ConstData text);

// Component ranges of version vectors; a missing component counts as 0 where
// said.
struct ComponentRange {
    const std::uint32_t* begin;
    const std::uint32_t* end;
    std::size_t size() const { return static_cast<std::size_t>(end - begin); }
};
