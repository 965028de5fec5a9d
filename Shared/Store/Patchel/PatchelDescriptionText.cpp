#include "Store/Patchel/PatchelDescriptionText.h"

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
    LinkText texts = MakeDefaultActionDescription();
    const std::string_view text = body.view();
    const std::string anchor = "<A href=\"cid:" + std::string(contentID.view()) + "\">";
    // The first anchor followed at once by an include comment opens the
    // description: the text up to the anchor's next appearance, the link up
    // to "</A>", and the text after it up to the next include comment.
    std::optional<TextSpan> opening;
    std::size_t at = text.find(anchor);
    for (; at != std::string_view::npos; at = text.find(anchor, at + 1)) {
        if ((opening = IncludeCommentAt(text, at + anchor.size()))) break;
    }
    if (!opening) return texts;
    const std::size_t link = text.find(anchor, opening->end);
    const std::size_t linkEnd = link == std::string_view::npos ? link : text.find("</A>", link + anchor.size());
    const std::optional<TextSpan> closing =
        linkEnd == std::string_view::npos ? std::nullopt : FindIncludeComment(text, linkEnd + 4);
    if (!closing) {
        LogStream("debug") << "The description of action " << contentID.view() << " at byte " << at
                           << " of a Patchel body is not closed (link, \"</A>\" and an include comment); "
                              "using the default texts.";
        return texts;
    }
    texts.beforeLink = Slice(text, opening->end, link) + "&nbsp;";
    texts.linkText = Slice(text, link + anchor.size(), linkEnd);
    texts.afterLink = "&nbsp;" + Slice(text, linkEnd + 4, closing->begin);
    return texts;
}
