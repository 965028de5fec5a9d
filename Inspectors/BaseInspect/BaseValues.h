#pragma once
// The value layouts of the core inspector library.

#include <cstddef>

#include "Platform/Engine/Engine.h"
#include "Sharewell/Base/ConstData.h"

// The value of "rope" and of "html": text made of the text of left, then the
// piece [pieceBegin, pieceEnd), then the text of right. A node owns nothing:
// its piece and children point into values of the same evaluation.
struct RopeNode {
    const RopeNode* left = nullptr;
    const char* pieceBegin = nullptr;
    const char* pieceEnd = nullptr;
    const RopeNode* right = nullptr;
};

// The value of "html attribute list": attribute markup [begin, end).
struct HtmlAttributeList {
    const char* begin = nullptr;
    const char* end = nullptr;
};

inline ConstData TextOf(const inspector_string& s) { return ConstData(s.text, s.length); }

// A childless node over a byte range.
inline RopeNode PieceNode(ConstData bytes) { return RopeNode{nullptr, bytes.begin, bytes.end, nullptr}; }
