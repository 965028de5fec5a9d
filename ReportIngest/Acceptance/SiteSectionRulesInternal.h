#pragma once
// The parts of SiteSectionRules that only its own file and its tests use; not for
// other production code.

#include "ReportIngest/Acceptance/SiteSectionRules.h"

// The text under which a section's SiteURL is looked up: a URL whose last
// path segment begins with "CustomSite_" or "opsite" is rebuilt with that
// segment replaced by "actionsite" (scheme, user info, authority and earlier
// segments kept; query and fragment dropped). Any other URL, one without a
// path segment, or a text that is no URL, is looked up as it is.
std::string SiteURLForLookup(std::string_view siteURL);

template <typename SiteURLMap>
std::optional<std::int32_t> FindSectionSiteIDIn(const SiteURLMap& sites, const SiteSection& section) {
    const auto it = sites.find(SiteURLForLookup(section.SiteURL));
    if (it == sites.end()) {
        LogUnknownSiteURL(section.SiteURL);
        return std::nullopt;
    }
    return it->second.SiteID;
}
