#pragma once
// The bounds a document is read within, by the tree parser and by the
// streaming reader alike. Documents come from the network (SOAP requests,
// replication between root servers, imported reports), so each bound stops
// a cost that would otherwise grow with the document: stack and tree size
// with depth and element count, and libxml2's duplicate-attribute check,
// whose time grows with the square of an element's attributes.

#include <cstddef>
#include <limits>

struct XMLLimits {
    static constexpr std::size_t kDefaultDepth = 256;
    static constexpr std::size_t kDefaultElements = 1000000;
    static constexpr std::size_t kDefaultAttributes = 256;
    static constexpr std::size_t kDefaultText = 8 * 1024 * 1024;
    static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

    // Elements open at once, the document element included. The default is
    // libxml2's own for the trees it builds; every document the programs
    // read is far shallower.
    std::size_t depth = kDefaultDepth;
    // Elements in the whole document. The default bounds the memory a tree
    // takes (about 150 bytes an element): a million elements leave room for
    // a replication list of a million computers (one element each) and are
    // about what a 4 MiB body of empty elements would give.
    std::size_t elements = kDefaultElements;
    // Attributes (namespace declarations included) on one element, and
    // attribute defaults a document type declares in all. No element the
    // programs write carries more than a few dozen.
    std::size_t attributes = kDefaultAttributes;
    // Bytes of text (character data, CDATA and what entities give) in one
    // element, counted as it arrives, so a document fed in pieces is refused
    // at the same byte as one given whole. The default lies below the bound
    // libxml2 itself sets on a text it is given whole (10,000,000 bytes), so
    // that this one is met first either way.
    std::size_t text = kDefaultText;
};
