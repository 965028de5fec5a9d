#pragma once
// The parts of ReportFilterRequests that only its own file and its tests use;
// not for other production code.

#include "WebReports/Data/FilterRequests/ReportFilterRequests.h"

// The user's restriction filter: nothing for an administrator; for a user
// tied to console operators, the computers whose Client Administrators name
// one of them, in the databases that know one of them; else the saved filter
// the user's "SavedUserFilter" names (BadWebReportsFilterID for a malformed
// name; no database at all when that filter no longer exists).
void ApplyUserRestriction(WebReportsDataContext& context, const WebReportsUser& user, WebReportsFilter& restriction);
