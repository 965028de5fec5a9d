/*
 * Works out which files of a site a piece of HTML reaches, and whether a login sees all Patchels
 * of a site. The first walks breadth first from the HTML through the pages and style sheets it
 * names, using the path functions to resolve, find and read them within fixed limits. The second
 * compares the loaded session's Patchels with the visible set and answers false whenever either is
 * not there.
 */
#include "WebReports/Pages/RelevancePages/SiteFileRights.h"

#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "Store/Patchel/PatchelStore.h"
#include "WebReports/Data/Context/SessionsSnapshot.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Pages/RelevancePages/SiteFilePaths.h"
#include "WebReports/Web/Html/ForeignHtml.h"

namespace {

// A document of the site whose addresses are read against its folder.
struct NamingDocument {
    // Decoded segments below the site's folder; empty for the site's folder itself.
    std::vector<std::string> folder;
    std::string text;
    bool styleSheet = false;
};

std::vector<std::string> AddressesIn(const NamingDocument& document) {
    if (!document.styleSheet) return RelativeFileAddresses(document.text);
    std::vector<std::string> addresses;
    // Used only to collect the addresses: the empty replacement and the rewritten text are
    // dropped.
    InlineStyleFiles(document.text, [&addresses](std::string_view address) {
        addresses.emplace_back(address);
        return std::string();
    });
    return addresses;
}

}  // namespace

std::set<std::string> SiteFilesNamedBy(const FileLocation& siteFolder, std::string_view html) {
    std::set<std::string> named;
    std::deque<NamingDocument> documents;
    documents.push_back({{}, std::string(html), false});
    std::size_t followed = 0;
    std::size_t bytesLeft = kLargestSiteDocumentsFollowed;
    while (!documents.empty()) {
        const NamingDocument document = std::move(documents.front());
        documents.pop_front();
        for (const std::string& address : AddressesIn(document)) {
            const std::optional<std::vector<std::string>> segments = ResolveSiteAddress(document.folder, address);
            // A file already in the set is not followed again, which ends the walk when two pages
            // name each other.
            if (!segments || !named.insert(JoinedSegments(*segments)).second) continue;
            // A page or a style sheet of the site names files of its own.
            const std::string ending = EndingOf(segments->back());
            const bool page = ending == "htm" || ending == "html";
            // Past the limit a file is still named, but what it names in turn is not looked for.
            if ((!page && ending != "css") || followed >= kMostSiteDocumentsFollowed) continue;
            const std::optional<FileLocation> file = SiteFile(siteFolder, *segments);
            std::optional<std::string> text = file ? ReadAtMost(*file, bytesLeft) : std::nullopt;
            if (!text) continue;
            ++followed;
            // Cannot wrap around, as ReadAtMost refuses a file larger than bytesLeft. A refused
            // file does not end the walk; a smaller one later may still fit.
            bytesLeft -= text->size();
            std::vector<std::string> folder(*segments);
            // Without the file's own name: addresses in "docs/a.html" are read against {"docs"},
            // so "b.css" there becomes "docs/b.css".
            folder.pop_back();
            documents.push_back({std::move(folder), std::move(*text), !page});
        }
    }
    return named;
}

bool SeesEveryPatchelOfSite(WebReportsDataContext& context, std::int32_t databaseID, std::int32_t siteID) {
    const VisiblePatchelSet* visible = context.FindVisiblePatchels(databaseID);
    if (visible == nullptr) return false;
    SessionsSnapshot snapshot;
    if (!context.GetSessions(snapshot) || snapshot.sessions == nullptr) return false;
    const auto session = snapshot.sessions->find(databaseID);
    if (session == snapshot.sessions->end()) return false;
    // One hidden Patchel of the site is enough for false. A site without Patchels in a loaded
    // session gives true.
    for (const VNTPatchelID& id : session->second->GetPatchelStore().GetAllIDs())
        if (id.Site == siteID && visible->count(id) == 0) return false;
    return true;
}
