/*
 * Joining links nodes to their operands without copying the bytes, so a join costs the same
 * however long the texts are. Reading goes through ForEachRopePiece, which hands the text over
 * piece by piece in order to the functions that measure, copy and search. Because joined nodes
 * hold plain pointers, the operand nodes and their bytes must outlive each rope built on them.
 * Flattening is where the text becomes one contiguous run, while the trims just narrow a view of
 * an existing string.
 */
#include "Inspectors/BaseInspect/Rope.h"

#include <algorithm>
#include <array>
#include <string>

#include "Sharewell/Base/CharacterSet.h"
#include "Sharewell/Base/OutputRange.h"

namespace {

// Boyer-Moore-Horspool over text that arrives in pieces. Alignments that
// straddle two pieces are tried by keeping the unexamined tail of the text
// seen so far (shorter than the pattern) in front of the next piece.
class PieceMatcher {
public:
    // Builds the shift table, indexed by the text byte under the pattern's last position. For
    // "abac" a shifts by 1, b by 2 and other bytes by 4.
    explicit PieceMatcher(ConstData pattern) : pattern_(pattern) {
        const std::size_t m = pattern.size();
        // Shifts are capped at 255. A byte found only earlier in a longer pattern then shifts less
        // than it could, which is slower but skips no match.
        const std::size_t c = std::min<std::size_t>(m, 255);
        skip_.fill(c);
        // The c-1 bytes before the last one, earliest first: later positions win.
        for (std::size_t j = m - c; j + 1 < m; ++j) skip_[pattern.bytes()[j]] = m - 1 - j;
    }

    // True once the pattern occurs in the text fed so far.
    bool Feed(ConstData piece) {
        const std::size_t m = pattern_.size();
        const std::size_t carried = tail_.size();
        const std::size_t total = carried + piece.size();
        auto at = [&](std::size_t i) -> unsigned char {
            return static_cast<unsigned char>(i < carried ? tail_[i] : piece.begin[i - carried]);
        };
        // With "abac" fed as "abab" then "ac", the b at index 3 shifts by 2, "ab" is carried, and
        // the second call sees "abac".
        std::size_t position = 0;
        while (position + m <= total) {
            std::size_t k = m;
            while (k > 0 && at(position + k - 1) == static_cast<unsigned char>(pattern_.begin[k - 1])) --k;
            if (k == 0) return true;
            position += skip_[at(position + m - 1)];
        }
        // The new tail is built apart because at() still reads tail_.
        std::string rest;
        for (std::size_t i = position; i < total; ++i) rest += static_cast<char>(at(i));
        tail_ = std::move(rest);
        return false;
    }

private:
    ConstData pattern_;
    std::array<std::size_t, 256> skip_{};
    std::string tail_;
};

// The set is narrower than isspace: the tests expect vertical tab and form feed to survive
// trimming.
bool IsWhitespace(char byte) { return WhitespaceCharacterSet().Contains(byte); }

}  // namespace

std::size_t RopeTextLength(const RopeNode& rope) {
    std::size_t length = 0;
    ForEachRopePiece(&rope, [&](ConstData piece) {
        length += piece.size();
        return true;
    });
    return length;
}

void CopyRopeText(MutableData& output, const RopeNode& rope) {
    ForEachRopePiece(&rope, [&](ConstData piece) {
        CopyIntoBuffer(output, piece);
        return true;
    });
}

RopeNode* MakeRope(RopeNode* result, const inspector_string* text) {
    *result = PieceNode(TextOf(*text));
    return result;
}

RopeNode* JoinRopeString(RopeNode* result, const RopeNode* rope, const inspector_string* text) {
    *result = RopeNode{rope, text->text, text->text + text->length, nullptr};
    return result;
}

RopeNode* JoinStringRope(RopeNode* result, const inspector_string* text, const RopeNode* rope) {
    *result = RopeNode{nullptr, text->text, text->text + text->length, rope};
    return result;
}

RopeNode* JoinRopes(RopeNode* result, const RopeNode* left, const RopeNode* right) {
    *result = RopeNode{left, nullptr, nullptr, right};
    return result;
}

bool* RopeContains(bool* result, const RopeNode* rope, const inspector_string* pattern) {
    // An empty rope has no pieces, so Feed would never run and the empty pattern would be reported
    // as absent.
    if (pattern->length == 0) {
        *result = true;
        return result;
    }
    PieceMatcher matcher(TextOf(*pattern));
    *result = !ForEachRopePiece(rope, [&](ConstData piece) { return !matcher.Feed(piece); });
    return result;
}

integer* RopeLength(integer* result, void*, const RopeNode* rope) {
    *result = static_cast<integer>(RopeTextLength(*rope));
    return result;
}

inspector_string* FlattenRope(inspector_string* result, const RopeNode* rope) {
    // The first walk sizes the buffer exactly and the second fills it. No terminating null is
    // added, so the length alone marks the end.
    const std::size_t length = RopeTextLength(*rope);
    if (length == 0) {
        *result = inspector_string{"", 0};
        return result;
    }
    auto* bytes = static_cast<char*>(Allocate_Inspector_Memory(length));
    // The copy advances output, so bytes keeps the start for the result.
    MutableData output(bytes, length);
    CopyRopeText(output, *rope);
    *result = inspector_string{bytes, length};
    return result;
}

// The result points into the bytes of text, so it is valid only as long as they are.
// All-whitespace input gives length 0.
inspector_string* TrimLeft(inspector_string* result, const inspector_string* text) {
    const char* begin = text->text;
    const char* const end = text->text + text->length;
    while (begin != end && IsWhitespace(*begin)) ++begin;
    *result = inspector_string{begin, static_cast<std::size_t>(end - begin)};
    return result;
}

inspector_string* TrimRight(inspector_string* result, const inspector_string* text) {
    const char* const begin = text->text;
    const char* end = text->text + text->length;
    while (end != begin && IsWhitespace(end[-1])) --end;
    *result = inspector_string{begin, static_cast<std::size_t>(end - begin)};
    return result;
}

inspector_string* TrimBoth(inspector_string* result, const inspector_string* text) {
    inspector_string left;
    TrimLeft(&left, text);
    return TrimRight(result, &left);
}
