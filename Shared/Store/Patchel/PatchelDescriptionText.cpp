#include "Store/Patchel/PatchelDescriptionText.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "Sharewell/Log/LogStream.h"
#include "Store/Patchel/PatchelDescriptionTextInternal.h"

namespace {

// An include comment is the prefix, a file name without quotes, and the
// suffix. Every search below only moves forward through the body, so a body
// costs time in proportion to its length whatever it holds.
constexpr std::string_view kIncludePrefix = "<!--#include file=\"";
constexpr std::string_view kIncludeSuffix = "\"-->";

struct TextSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The include comment at exactly `at`, if there is one there.
std::optional<TextSpan> IncludeCommentAt(std::string_view body, std::size_t at) {
    if (body.substr(at, kIncludePrefix.size()) != kIncludePrefix) return std::nullopt;
    const std::size_t quote = body.find('"', at + kIncludePrefix.size());
    if (quote == std::string_view::npos || body.substr(quote, kIncludeSuffix.size()) != kIncludeSuffix)
        return std::nullopt;
    return TextSpan{at, quote + kIncludeSuffix.size()};
}

// The first include comment beginning at `from` or later. A prefix whose name
// is not closed by the suffix is passed over; the quote that ends its name is
// the last byte of the next prefix at the latest, so no byte is looked at
// more than twice.
std::optional<TextSpan> FindIncludeComment(std::string_view body, std::size_t from) {
    for (std::size_t at = body.find(kIncludePrefix, from); at != std::string_view::npos;
         at = body.find(kIncludePrefix, at + 1)) {
        if (std::optional<TextSpan> comment = IncludeCommentAt(body, at)) return comment;
    }
    return std::nullopt;
}

// The text of the span.
std::string Slice(std::string_view body, std::size_t begin, std::size_t end) {
    return std::string(body.substr(begin, end - begin));
}

}  // namespace

LinkText MakeDefaultActionDescription() { return LinkText{"Click&nbsp;", "here", "&nbsp;to deploy this action."}; }

std::string ExtractPatchelDescription(ConstData body) {
    const std::string_view text = body.view();
    const std::optional<TextSpan> first = FindIncludeComment(text, 0);
    if (!first) return {};
    const std::optional<TextSpan> second = FindIncludeComment(text, first->end);
    if (!second) return {};
    const std::optional<TextSpan> third = FindIncludeComment(text, second->end);
    if (!third) return {};
    return Slice(text, second->end, third->begin);
}

LinkText ExtractActionDescription(ConstData body, ConstData contentID) {
    return ActionDescriptionIndex(body.view()).Describe(contentID.view());
}

namespace {

constexpr std::string_view kAnchorPrefix = "<A href=\"cid:";
constexpr std::string_view kAnchorSuffix = "\">";
constexpr std::string_view kLinkEnd = "</A>";

// The first of the ascending positions at `from` or later.
std::size_t FirstFrom(const std::vector<std::size_t>& positions, std::size_t from) {
    auto found = std::lower_bound(positions.begin(), positions.end(), from);
    return found == positions.end() ? std::string_view::npos : *found;
}

}  // namespace

ActionDescriptionIndex::ActionDescriptionIndex(std::string_view body) : body_(body) {
    for (std::optional<TextSpan> comment = FindIncludeComment(body, 0); comment;
         comment = FindIncludeComment(body, comment->begin + 1))
        comments_.push_back(Comment{comment->begin, comment->end});
    for (std::size_t at = body.find(kLinkEnd); at != std::string_view::npos; at = body.find(kLinkEnd, at + 1))
        linkEnds_.push_back(at);
    // An anchor's content ID runs to the first quote after the prefix, which
    // the suffix's ">" must follow; the next prefix holds a quote, so no byte
    // is looked at more than twice.
    for (std::size_t at = body.find(kAnchorPrefix); at != std::string_view::npos;
         at = body.find(kAnchorPrefix, at + 1)) {
        const std::size_t idBegin = at + kAnchorPrefix.size();
        const std::size_t quote = body.find('"', idBegin);
        if (quote == std::string_view::npos || body.substr(quote, kAnchorSuffix.size()) != kAnchorSuffix) continue;
        anchors_[body.substr(idBegin, quote - idBegin)].push_back(at);
    }
}

const ActionDescriptionIndex::Comment* ActionDescriptionIndex::CommentFrom(std::size_t from) const {
    auto found = std::lower_bound(comments_.begin(), comments_.end(), from,
                                  [](const Comment& comment, std::size_t at) { return comment.begin < at; });
    return found == comments_.end() ? nullptr : &*found;
}

LinkText ActionDescriptionIndex::Describe(std::string_view contentID) const {
    LinkText texts = MakeDefaultActionDescription();
    const std::string anchor = std::string(kAnchorPrefix) + std::string(contentID) + std::string(kAnchorSuffix);
    // A content ID holding a quote is not in the index (its anchors end at
    // that quote there): its anchors are looked for in the body itself.
    std::vector<std::size_t> searched;
    const std::vector<std::size_t>* positions = &searched;
    if (contentID.find('"') == std::string_view::npos) {
        auto found = anchors_.find(contentID);
        if (found == anchors_.end()) return texts;
        positions = &found->second;
    } else {
        for (std::size_t at = body_.find(anchor); at != std::string_view::npos; at = body_.find(anchor, at + 1))
            searched.push_back(at);
    }
    // The first anchor followed at once by an include comment opens the
    // description: the text up to the anchor's next appearance, the link up
    // to "</A>", and the text after it up to the next include comment.
    const Comment* opening = nullptr;
    std::size_t at = std::string_view::npos;
    for (std::size_t position : *positions) {
        const Comment* next = CommentFrom(position + anchor.size());
        if (next != nullptr && next->begin == position + anchor.size()) {
            opening = next;
            at = position;
            break;
        }
    }
    if (opening == nullptr) return texts;
    const std::size_t link = FirstFrom(*positions, opening->end);
    const std::size_t linkEnd = link == std::string_view::npos ? link : FirstFrom(linkEnds_, link + anchor.size());
    const Comment* closing = linkEnd == std::string_view::npos ? nullptr : CommentFrom(linkEnd + kLinkEnd.size());
    if (closing == nullptr) {
        LogStream("debug") << "The description of action " << contentID << " at byte " << at
                           << " of a Patchel body is not closed (link, \"</A>\" and an include comment); "
                              "using the default texts.";
        return texts;
    }
    texts.beforeLink = Slice(body_, opening->end, link) + "&nbsp;";
    texts.linkText = Slice(body_, link + anchor.size(), linkEnd);
    texts.afterLink = "&nbsp;" + Slice(body_, linkEnd + kLinkEnd.size(), closing->begin);
    return texts;
}
