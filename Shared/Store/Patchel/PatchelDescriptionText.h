#pragma once
// Reading the description and the action link texts out of a Patchel body
// whose parts are marked by include comments ("<!--#include file="..."-->").
// The description HTML pages use the same operations.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Store/Site/TextHelpers.h"

// The text between the second and the third include comment of the first
// match (each gap as short as possible); "" when there is no such match.
std::string ExtractPatchelDescription(ConstData body);

// The link texts of every action of one body, read in one pass over it, in
// time in proportion to the body's length and the number of actions. For a
// content ID: the texts of the body's link to "cid:" + the ID, between the
// body's include comments, joined to the link with "&nbsp;"; the default
// texts when the body holds no such link, or holds its opening without the
// rest (a "debug" line says where). The body must outlive the index.
class ActionDescriptionIndex {
public:
    explicit ActionDescriptionIndex(std::string_view body);

    LinkText Describe(std::string_view contentID) const;

private:
    struct Comment {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    // The first include comment beginning at `from` or later; nullptr when none.
    const Comment* CommentFrom(std::size_t from) const;

    std::string_view body_;
    std::vector<Comment> comments_;      // every include comment, by position
    std::vector<std::size_t> linkEnds_;  // every "</A>", by position
    // Each content ID whose link anchor ("<A href=\"cid:ID\">") the body holds:
    // the positions of its anchors, ascending.
    std::unordered_map<std::string_view, std::vector<std::size_t>> anchors_;
};
