#pragma once
// The parts of SiteWrites that only its own file and its tests use; not for
// other production code.

#include "Database/Queries/Sites/SiteWrites.h"

void UpdateExternalSiteVisibility(DatabaseConnection& connection, SiteID siteID, const std::string& operatorName,
                                  bool allOperators, bool visible);

void ShowExternalSites(DatabaseConnection& connection, const SiteVisibility& visibility);
