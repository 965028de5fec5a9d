#include "WebReports/Pages/RelevancePages/PatchelDescriptionPageInternal.h"

#include <cstdint>
#include <optional>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Patchel/VNTPatchel.h"
#include "Store/Site/VNTSiteStore.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Pages/RelevancePages/PatchelFilesPage.h"
#include "WebReports/Pages/RelevancePages/RelevancePages.h"
#include "WebReports/Pages/RelevancePages/SiteFilePaths.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/SandboxedFrame.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Inspection/PatchelDescriptionHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = AsciiLower(c);
    return text;
}

bool IsCidAnchor(const std::string& lowerToken) {
    if (lowerToken.rfind("<a ", 0) != 0) return false;
    return (lowerToken.size() >= 10 && lowerToken.find("href=\"cid:") != std::string::npos) ||
           (lowerToken.size() >= 9 && lowerToken.find("href=cid:") != std::string::npos);
}

// An analysis shows no actions section: the text from the last section up to
// the last division (the footer) is removed wherever it occurs. A
// description without a section keeps everything.
void RemoveAnalysisActions(std::string& description) {
    const std::size_t section = description.rfind("<div class=\"section\">");
    if (section == std::string::npos) return;
    const std::size_t last = description.rfind("<div");
    const std::string removed = description.substr(section, last - section);
    if (removed.empty()) return;
    for (std::size_t at = description.find(removed); at != std::string::npos; at = description.find(removed, at))
        description.erase(at, removed.size());
}

}  // namespace

std::string StripCidLinks(const std::string& html) {
    std::string output;
    output.reserve(html.size());
    bool afterCidAnchor = false;
    std::size_t position = 0;
    while (position < html.size()) {
        // A token is a tag from "<" through ">" (or to the end), or a run of
        // text up to the next "<".
        std::size_t end;
        if (html[position] == '<') {
            end = html.find('>', position);
            end = end == std::string::npos ? html.size() : end + 1;
        } else {
            end = html.find('<', position);
            if (end == std::string::npos) end = html.size();
        }
        const std::string token = html.substr(position, end - position);
        position = end;
        const std::string lower = Lower(token);
        if (afterCidAnchor && lower == "</a>") continue;
        afterCidAnchor = IsCidAnchor(lower);
        if (!afterCidAnchor) output += token;
    }
    return output;
}

std::string MakeSiteBaseAddress(const std::string& hostURL, bool actionSite, const std::string& siteDisplayName,
                                std::uint32_t patchelNumber) {
    if (!actionSite) return PatchelFilesAddress(hostURL, siteDisplayName, patchelNumber);
    std::string base = hostURL;
    if (base.empty() || base.back() != '/') base += '/';
    return base;
}

void ServePatchelDescription(PageContext& context) {
    std::string siteName;
    std::uint32_t number = 0;
    ParseObjectIdentifier(context.parameters.GetValueOrEmpty("PatchelID"), siteName, number);
    const std::optional<std::int32_t> site = context.dataContext.FindSiteByDisplayName(siteName);
    if (!site) throw NoSuchSite();
    const VNTPatchelID id{*site, static_cast<std::int32_t>(number)};

    WebReportsHTML& writer = context.writer;
    writer.WriteHTMLResponseHead();
    const WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    std::string name;
    std::string base;
    std::string description;
    ForeignFileReader pictures;
    std::string filesVersion;
    {
        // The handle's hold keeps the record and its session valid while the
        // description is made.
        const WebReportsDataContext::PatchelHandle found = context.dataContext.FindPatchel(id);
        if (found.AtEnd()) {
            writer.WriteErrorBox(
                LocalizeHtml("Could not find the Patchel requested, description will not be printed."));
            return;
        }
        const VNTPatchel& patchel = *found;
        WebReportsSession& session = found.GetSession();
        const bool actionSite = context.dataContext.IsActionSiteDisplayName(found.GetDatabaseID(), siteName);
        // The site's files as the browser reached this server, so that the
        // frame's policy (this server only) lets the description load them:
        // a site's own under its folder of this server's (PatchelFilesPage.h),
        // its pictures inside the description (the frame's requests carry no
        // login).
        const std::string hostURL = configuration.GetHostURLAsReached(context.parameters.GetHost());
        base = MakeSiteBaseAddress(hostURL, actionSite, siteName, number);
        if (!actionSite) {
            pictures = SitePictureReader(session.GetSiteFolder(id.Site), std::string());
            filesVersion = SiteFilesVersion(session.GetSiteFolder(id.Site));
        }
        name = patchel.GetName();
        description = MakePatchelDescriptionHTML(patchel, session.GetSiteFolder(id.Site));
        if (patchel.GetKind() == PatchelKind::Analysis) RemoveAnalysisActions(description);
        description = StripCidLinks(description);
    }
    // The site's content with the viewer's relevance answers, sanitized, in
    // its frame with the site's style sheet.
    WriteSandboxedFramePage(
        writer, name,
        MakeSandboxedDocument(writer, ExpandRelevanceInstructions(context.dataContext, description),
                              ForeignFrame{base, configuration.GetStylesURL() + "patchel.css", ServerOrigins(),
                                           context.user.GetName(), "", std::move(pictures), std::move(filesVersion)}));
}
