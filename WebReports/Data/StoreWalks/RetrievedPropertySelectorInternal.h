#pragma once
// The parts of RetrievedPropertySelector that only its own file and its tests use; not for
// other production code.

#include "WebReports/Data/StoreWalks/RetrievedPropertySelector.h"

// The key of a walk over the results of a store property of the database
// (the database is not needed to name it: the selector holds across
// databases).
property_result_lookup_key RetrievedPropertySelection(WebReportsDataContext& context, const RetrievedProperty& property,
                                                      std::int32_t databaseID);
