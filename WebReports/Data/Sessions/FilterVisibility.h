#pragma once
// What a request may see in one database session: the computers that pass
// the computer parts of both filters (column-heading values with their
// special values "<undefined>", "<error>", "<none>" and "<not reported>",
// the last report time, Active Directory paths, computer groups) and the
// Patchels that pass both filters' site and Patchel parts. The global state
// caches the results per login in each session's user-specific store.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>

#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Filters/WebReportsFilter.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"

// Answers whether a database's required stores are loaded (the global
// state's readiness check).
using DatabaseReadiness = std::function<bool(std::int32_t databaseID, const StoreLoadFlags& required)>;

struct SessionFilterScope {
    WebReportsSession& session;
    std::int32_t databaseID;
    std::string databaseName;
    DatabaseReadiness ready;
};

// False when the computer store is not loaded (the set stays empty).
bool VisibleComputersOfDatabase(const SessionFilterScope& scope, const WebReportsFilter& first,
                                const WebReportsFilter& second, VisibleComputerSet& out);
bool ComputerPassesFilterPart(const SessionFilterScope& scope, ComputerID computer, const ComputerFilter& part);
bool ComputerPassesColumnConditions(const SessionFilterScope& scope, ComputerID computer, const ComputerFilter& part);

// False when the Patchel store is not loaded.
bool VisiblePatchelsOfDatabase(const SessionFilterScope& scope, const WebReportsFilter& first,
                               const WebReportsFilter& second, VisiblePatchelSet& out);
using PatchelIdentitySet = std::unordered_set<VNTPatchelID>;
bool PatchelPassesFilter(const SessionFilterScope& scope, const VNTPatchel& patchel, const ValueSetCondition& sites,
                         const PatchelConditions& part, const PatchelIdentitySet& listed);

// The display name of a site in the session: an action site's is
// "ActionSite (<database>)"; "" for an unknown site.
std::string SiteDisplayNameInSession(const SessionFilterScope& scope, SiteID site);
// The site of a display name in the session, when it has one.
std::optional<SiteID> SiteOfDisplayNameInSession(const SessionFilterScope& scope, const std::string& name);
// The display name of a Patchel's site: its custom site's when it names one.
std::string PatchelSiteDisplayNameInSession(const SessionFilterScope& scope, const VNTPatchel& patchel);
