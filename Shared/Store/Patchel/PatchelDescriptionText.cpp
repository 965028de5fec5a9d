#include "Store/Patchel/PatchelDescriptionText.h"

#include <boost/regex.hpp>

namespace {

constexpr const char* kIncludeComment = "<!--#include file=\"[^\"]*\"-->";

// Perl syntax, case-sensitive; "." matches line breaks too.
boost::regex MakePattern(const std::string& pattern) {
    return boost::regex(pattern, boost::regex::perl | boost::regex::mod_s);
}

}  // namespace

LinkText MakeDefaultActionDescription() { return LinkText{"Click&nbsp;", "here", "&nbsp;to deploy this action."}; }

std::string EscapeRegexText(ConstData text) {
    std::string escaped;
    for (char c : text.view()) {
        if (std::string_view(".[{()\\*+?|^$").find(c) != std::string_view::npos) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string ExtractPatchelDescription(ConstData body) {
    static const boost::regex pattern =
        MakePattern(std::string(kIncludeComment) + ".*?" + kIncludeComment + "(.*?)" + kIncludeComment);
    boost::cmatch match;
    if (!boost::regex_search(body.begin, body.end, match, pattern)) return {};
    return match[1].str();
}

LinkText ExtractActionDescription(ConstData body, ConstData contentID) {
    LinkText texts = MakeDefaultActionDescription();
    const std::string id = EscapeRegexText(contentID);
    const boost::regex pattern = MakePattern("<A href=\"cid:" + id + "\">" + kIncludeComment + "(.*?)" +
                                             "<A href=\"cid:" + id + "\">(.*?)</A>(.*?)" + kIncludeComment);
    boost::cmatch match;
    if (boost::regex_search(body.begin, body.end, match, pattern)) {
        texts.beforeLink = match[1].str() + "&nbsp;";
        texts.linkText = match[2].str();
        texts.afterLink = "&nbsp;" + match[3].str();
    }
    return texts;
}
