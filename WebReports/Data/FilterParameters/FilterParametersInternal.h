#pragma once
// The parts of FilterParameters that only its own file and its tests use; not
// for other production code.

#include "WebReports/Data/FilterParameters/FilterParameters.h"

// ---- Saved filters named in parameters ----
// A "FilterName" without "/" names the user's own filter: it becomes the
// identifier text owner "/" name.
void QualifyFilterName(URLParameters& parameters, const std::string& userName);

ADPathConditions ReadADPathParameters(const URLParameters& parameters);

ValueSetCondition ReadGroupParameters(const URLParameters& parameters);

// nowSeconds: the current time in whole seconds since 1970, which bounds the
// interval (a number of units since 1970 at most).
LastReportTimeCondition ReadLastReportTimeParameters(const URLParameters& parameters, std::int64_t nowSeconds);

// Sites of the Patchel IDs are found by display name in the context.
PatchelConditions ReadPatchelParameters(const URLParameters& parameters, WebReportsDataContext& context);

// ---- Reading the parts (each starts from an empty part) ----
PropertyConditions ReadPropertyConditionParameters(const URLParameters& parameters);

ValueSetCondition ReadSiteParameters(const URLParameters& parameters);
