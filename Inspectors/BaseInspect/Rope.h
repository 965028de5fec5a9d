#pragma once
// Ropes: strings joined without copying, measured, searched and flattened;
// and the trimming casts of strings.

#include <cstddef>
#include <vector>

#include "Inspectors/BaseInspect/BaseValues.h"
#include "Sharewell/Base/ConstData.h"

// Calls visit(ConstData) with each non-empty piece of the rope's text in
// order; stops early when visit returns false. Returns false when stopped.
template <typename Visit>
bool ForEachRopePiece(const RopeNode* root, Visit&& visit) {
    std::vector<const RopeNode*> pending;
    const RopeNode* node = root;
    while (node != nullptr || !pending.empty()) {
        for (; node != nullptr; node = node->left) pending.push_back(node);
        node = pending.back();
        pending.pop_back();
        if (node->pieceBegin != node->pieceEnd && !visit(ConstData(node->pieceBegin, node->pieceEnd))) return false;
        node = node->right;
    }
    return true;
}

// The byte count of a rope's text, walked anew on each call.
std::size_t RopeTextLength(const RopeNode& rope);
// Copies a rope's text into output and advances it (cut at its end).
void CopyRopeText(MutableData& output, const RopeNode& rope);

// Evaluators.
RopeNode* MakeRope(RopeNode* result, const inspector_string* text);
RopeNode* JoinRopeString(RopeNode* result, const RopeNode* rope, const inspector_string* text);
RopeNode* JoinStringRope(RopeNode* result, const inspector_string* text, const RopeNode* rope);
RopeNode* JoinRopes(RopeNode* result, const RopeNode* left, const RopeNode* right);
bool* RopeContains(bool* result, const RopeNode* rope, const inspector_string* pattern);
integer* RopeLength(integer* result, void* unused, const RopeNode* rope);
inspector_string* FlattenRope(inspector_string* result, const RopeNode* rope);
inspector_string* TrimLeft(inspector_string* result, const inspector_string* text);
inspector_string* TrimRight(inspector_string* result, const inspector_string* text);
inspector_string* TrimBoth(inspector_string* result, const inspector_string* text);
