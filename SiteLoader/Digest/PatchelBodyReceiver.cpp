#include "SiteLoader/Digest/PatchelBodyReceiver.h"

#include <boost/regex.hpp>

#include "Store/Patchel/PatchelIncludeFiles.h"

namespace {

// Perl syntax with "." matching line ends; "(.*?)" takes the shortest text.
constexpr auto kSyntax = boost::regex::perl | boost::regex::mod_s;

const boost::regex& MessageExpression() {
    static const boost::regex expression("<!-- StartVNTPatchelMessage -->(.*?)<!-- EndVNTPatchelMessage -->", kSyntax);
    return expression;
}

const boost::regex& LinkExpression() {
    static const boost::regex expression(
        "<!-- StartVNTPatchelPrelink -->(.*?)<!-- EndVNTPatchelPrelink -->.*?href=\"(.*?)\".*?"
        "<!-- StartVNTPatchelLink -->(.*?)<!-- EndVNTPatchelLink -->.*?"
        "<!-- StartVNTPatchelPostlink -->(.*?)<!-- EndVNTPatchelPostlink -->",
        kSyntax);
    return expression;
}

const boost::regex& FooterExpression() {
    static const boost::regex expression("<!-- StartVNTPatchelFooter -->(.*?)<!-- EndVNTPatchelFooter -->", kSyntax);
    return expression;
}

// The text up to its first NUL byte.
ConstData UpToNul(const std::string& text) {
    const std::size_t nul = text.find('\0');
    return ConstData(text.data(), nul == std::string::npos ? text.size() : nul);
}

void AddIndexedField(DatabaseObject& record, const char* name, const std::string& text, std::uint32_t number) {
    record.AddField(name, number, UpToNul(text));
}

}  // namespace

std::optional<std::string> ExtractMessageHTML(const std::string& text) {
    boost::smatch match;
    if (!boost::regex_search(text, match, MessageExpression())) return std::nullopt;
    return match[1].str();
}

std::vector<ActionLink> ExtractActionLinks(const std::string& text) {
    std::vector<ActionLink> links;
    auto from = text.cbegin();
    boost::smatch match;
    while (boost::regex_search(from, text.cend(), match, LinkExpression())) {
        links.push_back({match[2].str(), match[1].str(), match[3].str(), match[4].str()});
        from = match[0].second;
    }
    return links;
}

std::string ExtractFooterHTML(const std::string& text) {
    boost::smatch match;
    return boost::regex_search(text, match, FooterExpression()) ? match[1].str() : std::string();
}

bool ParseMessageHTML(const std::string& body, const FileLocation& siteDataFolder, DatabaseObject& record) {
    std::string expanded;
    try {
        expanded = ExpandIncludeFiles(body, siteDataFolder);
    } catch (...) {
        return false;
    }
    const std::optional<std::string> message = ExtractMessageHTML(expanded);
    if (!message) return false;
    record.SetField("Message", UpToNul(*message));
    const std::string footer = ExtractFooterHTML(expanded);
    if (!footer.empty()) record.SetField("FooterHTML", UpToNul(footer));
    std::uint32_t number = 0;
    for (const ActionLink& link : ExtractActionLinks(expanded)) {
        ++number;
        AddIndexedField(record, "ActionDescriptionPrelink", link.prelink, number);
        AddIndexedField(record, "ActionDescriptionLink", link.link, number);
        AddIndexedField(record, "ActionDescriptionPostlink", link.postlink, number);
        std::string contentID;
        if (link.target.rfind("cid:", 0) == 0) {
            contentID = link.target.substr(4);
        } else {
            contentID = "Link" + std::to_string(number);
            record.AppendField("content-id", UpToNul(contentID));
            record.AppendField("ActionType", ConstData("text/x-uri"));
            record.AppendField("ActionScript", UpToNul(link.target));
        }
        AddIndexedField(record, "ActionDescriptionContentID", contentID, number);
    }
    return true;
}

void PatchelBodyReceiver::End() {
    if (!ParseMessageHTML(text_, folder_, *record_)) record_->SetField("Body", ConstData(text_));
}
