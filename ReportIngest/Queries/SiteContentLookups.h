#pragma once
// What the fill service reads of the database's site content: which site a
// reported site URL stands for, the reserved and statistics-keeping analyses
// of the action site and its actions; and the clean-up of site versions that
// a newer version has superseded.
//
// The incremental look-ups (action-site actions, statistical properties)
// keep a last row version that starts at 0 in every connected run; each read
// adds the rows whose Sequence lies between last + 1 (0 when last is 0) and
// the current row version, then moves last there. A failed read keeps last.

#include <sql.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "Database/Objects/StoreIdentities.h"

struct SiteURLEntry {
    std::string SiteURL;              // at most 255 bytes as read
    std::string Sitename;             // at most 128 bytes as read
    std::string UndecoratedSitename;  // at most 128 bytes as read
    std::int32_t SiteID = 0;
};

// Keys compared byte by byte.
using SiteURLMap = std::map<std::string, SiteURLEntry>;
// (SiteID, ID) of the action site's actions.
using ActionSiteActions = std::set<std::pair<std::int32_t, std::int32_t>>;
using StatisticalProperties = std::set<RetrievedPropertyID>;
// Analysis name -> (SiteID, ID, 1).
using ReservedAnalyses = std::map<std::string, RetrievedPropertyID>;

// Replaces the map with every SITENAMEMAP row (deleted sites included); a
// later row with the same URL wins.
void LoadSiteURLMap(SQLHDBC connection, SiteURLMap& sites);

// Adds the action site's actions (latest versions) changed since last.
void LoadActionSiteActions(SQLHDBC connection, ActionSiteActions& actions, std::int64_t& lastRowVersion);

// Adds (SiteID, ID, 1) for every action-site analysis whose KeepStatistics
// field is "Yes", and (SiteID, ID, n) for every property n of an analysis
// template (any site; the action site's in their latest version) marked
// "x-keep-statistics: true", all changed since last.
void LoadStatisticalProperties(SQLHDBC connection, StatisticalProperties& properties, std::int64_t& lastRowVersion);

// Replaces the map with the action site's reserved analyses (IsReserved
// "Yes"), read under the action site's shared site lock.
void LoadReservedAnalyses(SQLHDBC connection, ReservedAnalyses& analyses);

// Deletes the object, version and blob rows of every site version that a
// newer live version of the same site has superseded (or whose site has no
// live row at all), each site under its exclusive site lock in a transaction
// of its own. "ActionSite" is never touched.
void RemoveSupersededSiteVersions(SQLHDBC connection);
