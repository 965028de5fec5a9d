/*
 * Turns a section's site URL into a site ID and decides which of its entries count. The URL is
 * first rewritten so that operator and custom sites fall onto the action site, then looked up
 * through the SiteURLLookup the caller gives. A miss is logged and returned as empty, and the
 * caller skips the section. The other rules are comparisons with the action site's ID.
 */
#include "ReportIngest/Acceptance/SiteSectionRulesInternal.h"

#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/URL/URLInfo.h"

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

SiteURLLookup::~SiteURLLookup() = default;

std::string SiteURLForLookup(std::string_view siteURL) {
    const URLInfo url{ConstData(siteURL)};
    if (!url.HasPath()) return std::string(siteURL);
    const std::string_view path = url.GetPath().view();
    const std::size_t slash = path.rfind('/');
    // Without a slash the whole path is the segment: "opsite9" has segmentStart 0 and becomes
    // "actionsite".
    const std::size_t segmentStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view segment = path.substr(segmentStart);
    if (segment.empty() || !(StartsWith(segment, "CustomSite_") || StartsWith(segment, "opsite"))) {
        return std::string(siteURL);
    }
    // Operator and custom sites are recorded under the action site.
    std::string rebuilt;
    if (url.HasScheme()) {
        rebuilt.append(url.GetScheme().view());
        rebuilt += ':';
    }
    if (url.HasAuthority()) {
        rebuilt += "//";
        if (url.HasUserInfo()) {
            rebuilt.append(url.GetUserInfo().view());
            rebuilt += '@';
        }
        rebuilt.append(url.GetAuthority().view());
    }
    // The kept part includes the last slash: "/a/opsite3" leaves "/a/", to which the new segment
    // is joined.
    rebuilt.append(path.substr(0, segmentStart));
    rebuilt += "actionsite";
    return rebuilt;
}

std::optional<std::int32_t> FindSectionSiteID(const SiteURLLookup& sites, const SiteSection& section) {
    const std::optional<std::int32_t> siteID = sites.FindSiteIDByURL(SiteURLForLookup(section.SiteURL));
    if (!siteID) LogUnknownSiteURL(section.SiteURL);
    return siteID;
}

void LogUnknownSiteURL(std::string_view siteURL) {
    LogStream("critical") << "Discarding siteelement because the URL " << siteURL
                          << " doesn't have a known sitename mapping...";
}

bool TakesPatchelEntries(std::uint32_t messageVersion, std::int32_t siteID, std::int32_t actionSiteID) {
    // With action site 1, (2, 1, 1) is refused, while (3, 1, 1) and (2, 4, 1) are taken.
    return !(messageVersion == 2 && siteID == actionSiteID);
}

std::int32_t PropertySectionSiteID(std::int32_t siteID, std::int32_t actionSiteID) {
    if (siteID != actionSiteID) ReportRequirementFailure("siteID == m_actionSiteID", __FILE__, __LINE__);
    return actionSiteID;
}
