#include "SiteLoader/Digest/PatchelBodyReceiver.h"

#include <exception>
#include <string_view>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Log/LogStream.h"
#include "Store/Patchel/PatchelIncludeFiles.h"

namespace {

// The markers the authoring tools put around the parts of a message. Every
// part is found by plain searches that only move forward, so reading a body
// takes time in proportion to its length whatever it holds.
constexpr std::string_view kMessageStart = "<!-- StartVNTPatchelMessage -->";
constexpr std::string_view kMessageEnd = "<!-- EndVNTPatchelMessage -->";
constexpr std::string_view kFooterStart = "<!-- StartVNTPatchelFooter -->";
constexpr std::string_view kFooterEnd = "<!-- EndVNTPatchelFooter -->";
constexpr std::string_view kPrelinkStart = "<!-- StartVNTPatchelPrelink -->";
constexpr std::string_view kPrelinkEnd = "<!-- EndVNTPatchelPrelink -->";
constexpr std::string_view kHrefStart = "href=\"";
constexpr std::string_view kLinkStart = "<!-- StartVNTPatchelLink -->";
constexpr std::string_view kLinkEnd = "<!-- EndVNTPatchelLink -->";
constexpr std::string_view kPostlinkStart = "<!-- StartVNTPatchelPostlink -->";
constexpr std::string_view kPostlinkEnd = "<!-- EndVNTPatchelPostlink -->";

// Reads marked pieces out of one stretch of text, each search starting where
// the last piece ended.
class MarkedTextCursor {
public:
    explicit MarkedTextCursor(std::string_view text) : text_(text) {}

    // Moves past the next `marker`; false when there is none.
    bool SkipPast(std::string_view marker) {
        const std::size_t found = text_.find(marker, at_);
        if (found == std::string_view::npos) return false;
        at_ = found + marker.size();
        return true;
    }
    // The text up to the next `end`, moving past it; false when there is none.
    bool TakeUntil(std::string_view end, std::string& piece) {
        const std::size_t found = text_.find(end, at_);
        if (found == std::string_view::npos) return false;
        piece.assign(text_.substr(at_, found - at_));
        at_ = found + end.size();
        return true;
    }
    // The text between the next `start` and the `end` after it.
    bool TakeBetween(std::string_view start, std::string_view end, std::string& piece) {
        return SkipPast(start) && TakeUntil(end, piece);
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// One link's pieces from the text after its prelink marker up to the next
// link's: the prelink, the first href after it, the link and the postlink,
// in that order. False when one of them is missing there.
bool ReadActionLink(std::string_view text, ActionLink& link) {
    MarkedTextCursor cursor(text);
    return cursor.TakeUntil(kPrelinkEnd, link.prelink) && cursor.TakeBetween(kHrefStart, "\"", link.target) &&
           cursor.TakeBetween(kLinkStart, kLinkEnd, link.link) &&
           cursor.TakeBetween(kPostlinkStart, kPostlinkEnd, link.postlink);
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
    std::string message;
    if (!MarkedTextCursor(text).TakeBetween(kMessageStart, kMessageEnd, message)) return std::nullopt;
    return message;
}

std::vector<ActionLink> ExtractActionLinks(const std::string& text) {
    const std::string_view all(text);
    std::vector<ActionLink> links;
    std::size_t skipped = 0;
    std::size_t firstSkipped = 0;
    std::size_t start = all.find(kPrelinkStart);
    while (start != std::string_view::npos) {
        // A link ends where the next one begins: a link with a piece missing
        // never takes the pieces of the links after it.
        const std::size_t body = start + kPrelinkStart.size();
        const std::size_t next = all.find(kPrelinkStart, body);
        const std::string_view own = all.substr(body, next == std::string_view::npos ? all.npos : next - body);
        ActionLink link;
        if (ReadActionLink(own, link)) {
            links.push_back(std::move(link));
        } else if (skipped++ == 0) {
            firstSkipped = start;
        }
        start = next;
    }
    if (skipped > 0) {
        LogStream("critical") << "Skipped " << skipped << " malformed action link(s) of a Patchel message, the first "
                              << "at byte " << firstSkipped
                              << ": a link needs its prelink, href, link and postlink, in that order, before the "
                                 "next link begins.";
    }
    return links;
}

std::string ExtractFooterHTML(const std::string& text) {
    std::string footer;
    return MarkedTextCursor(text).TakeBetween(kFooterStart, kFooterEnd, footer) ? footer : std::string();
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
    // A body that cannot be taken apart is kept whole, whatever failed:
    // the digest's other Patchels are still read.
    DatabaseObject parsed = *record_;
    bool taken = false;
    try {
        taken = ParseMessageHTML(text_, folder_, parsed);
    } catch (const std::exception&) {
        LogStream("critical") << "Could not take a Patchel message apart; keeping it whole: "
                              << DescribeCurrentException();
    }
    if (taken) {
        *record_ = std::move(parsed);
    } else {
        record_->SetField("Body", ConstData(text_));
    }
}
