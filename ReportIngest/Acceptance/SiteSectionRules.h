#pragma once
// Which site a section's results belong to, and which entries of a section
// are not recorded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ReportIngest/Message/ResultsMessage.h"

// The site-URL map of a pass (SITENAMEMAP by SiteURL), as the section rule
// sees it: exact, case-sensitive look-up.
class SiteURLLookup {
public:
    virtual ~SiteURLLookup();
    virtual std::optional<std::int32_t> FindSiteIDByURL(const std::string& url) const = 0;
};

// The section's site ID; none after logging "Discarding siteelement because
// the URL ... doesn't have a known sitename mapping..." to "critical", in
// which case the section is skipped and the rest of the message is used.
std::optional<std::int32_t> FindSectionSiteID(const SiteURLLookup& sites, const SiteSection& section);

// The same over a map keyed by site URL whose values carry a SiteID field
// (the pass's SITENAMEMAP rows).
void LogUnknownSiteURL(std::string_view siteURL);

// Patchel entries of a "1.2" message are not taken for the action site.
bool TakesPatchelEntries(std::uint32_t messageVersion, std::int32_t siteID, std::int32_t actionSiteID);

// Action rows with IDs below 10 are not actions.
constexpr bool IsIgnoredActionRow(std::uint32_t actionID) { return actionID < 10; }

// A retrieved-properties section without PatchelContext belongs to the
// action site; logs the requirement-failure line when it names another site.
// Returns the site ID to use for its rows: the action site's.
std::int32_t PropertySectionSiteID(std::int32_t siteID, std::int32_t actionSiteID);
