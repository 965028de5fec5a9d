#pragma once
// The action site's analysis properties by the object ID that reports them:
// an analysis activated in the action site from another site's template
// reports under the activation's ID and stands for (source site, template,
// property); the action site's own analyses report their value as property 1.

#include <sql.h>

#include <cstdint>
#include <unordered_map>

#include "ReportIngest/Queries/RetrievedPropertyID.h"

using ActionSitePropertyMap = std::unordered_map<std::uint32_t, RetrievedPropertyID>;

// Adds or replaces the entries of the analyses changed between the stored row
// version (not raised by one) and the current one, under the action site's
// shared site lock, then stores the current row version.
void LoadActionSiteAnalysisProperties(SQLHDBC connection, ActionSitePropertyMap& properties,
                                      std::int64_t& lastRowVersion);
