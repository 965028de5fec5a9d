#pragma once
// The parts of SiteSectionRules that only its own file and its tests use; not for
// other production code.

#include "ReportIngest/Acceptance/SiteSectionRules.h"

template <typename SiteURLMap>
std::optional<std::int32_t> FindSectionSiteIDIn(const SiteURLMap& sites, const SiteSection& section) {
    const auto it = sites.find(SiteURLForLookup(section.SiteURL));
    if (it == sites.end()) {
        LogUnknownSiteURL(section.SiteURL);
        return std::nullopt;
    }
    return it->second.SiteID;
}
