#pragma once
// The two filters of a request's data context: the user's restriction filter,
// built for the logged-in user on every request, and the report filter, read
// from the request's parameters; and the saved filters that either names.
//
// The router sets both up before any page runs (InitDataContextFilters, then
// ReadReportFilterFromRequest), so every store walk and every page sees only
// what both filters let through.

#include <cstdint>
#include <string>

class URLParameters;
class WebReportsDataContext;
class WebReportsFilter;
class WebReportsUser;

// The user may list and apply a saved filter of that owner: the server lets
// every user see every filter (AllowUserFilter), the user is an
// administrator, or the user owns it (byte for byte).
bool CanUseSavedFilter(const std::string& owner, const WebReportsUser& user);

// Loads the saved filter whose owner and name the filter holds (its rows
// replace the filter's parts) and lists every registered database: those it
// names included, every other excluded when it names any (a saved filter of
// no database row leaves the database part as it was).
void LoadSavedFilterWithDatabases(WebReportsDataContext& context, WebReportsFilter& filter);

// Every registered database that is not disabled, in both filters; then the
// user's restriction.
void InitDataContextFilters(WebReportsDataContext& context, const WebReportsUser& user);

// The report filter from the request: the explicit filter parameters with
// those behind "CompressedFilter"; unless the request saves a filter, a saved
// filter named in "FilterName" is merged in (it becomes "OldSavedFilterName",
// and the filter goes on behind a new "CompressedFilter"). Then the user's
// visible computers and Patchels are brought up to date with both filters.
// A saved filter the user may not use (CanUseSavedFilter) is refused with
// ExceptionPL.
void ReadReportFilterFromRequest(WebReportsDataContext& context, URLParameters& parameters, const WebReportsUser& user,
                                 std::int64_t nowSeconds);
