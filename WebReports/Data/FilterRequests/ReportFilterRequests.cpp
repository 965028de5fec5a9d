#include "WebReports/Data/FilterRequests/ReportFilterRequestsInternal.h"

#include <set>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/FilterParameters/FilterParameters.h"
#include "WebReports/Data/Filters/WebReportsFilter.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"

namespace {

constexpr const char* kClientAdministrators = "client administrators";

// Every registered database the filter does not accept is listed as
// excluded, so that every exclusion is explicit.
void ExcludeOtherRegisteredDatabases(WebReportsDataContext& context, WebReportsFilter& filter) {
    DatabaseFilter& databases = filter.GetDatabases();
    for (const RemoteDatabaseEntry& entry : context.GetGlobalState().EnumerateRemoteDatabases()) {
        const std::int32_t id = context.GetDatabaseID(entry.name);
        if (!databases.Accepts(id)) databases.Exclude(id);
    }
}

void RestrictToConsoleOperators(WebReportsDataContext& context, const WebReportsUser& user,
                                WebReportsFilter& restriction) {
    PropertyConditions& properties = restriction.GetComputers().properties;
    properties.AddCondition(PropertyCondition("Client Administrators", user.GetConsoleUsers()), true);
    const PropertyCondition& administrators = *properties.Find(kClientAdministrators);
    // The databases that know none of the user's operators are excluded.
    std::set<std::int32_t> without;
    std::set<std::int32_t> with;
    for (auto op = context.BeginUsers(); !op.AtEnd(); op.Advance()) {
        const std::int32_t database = op.GetDatabaseID();
        if (administrators.HasValue(LowerCaseName(op->first)) || with.count(database) != 0) {
            with.insert(database);
            without.erase(database);
        } else {
            without.insert(database);
        }
    }
    for (const std::int32_t database : with) restriction.GetDatabases().Include(database);
    for (const std::int32_t database : without) restriction.GetDatabases().Exclude(database);
}

}  // namespace

bool CanUseSavedFilter(const std::string& owner, const WebReportsUser& user) {
    return WebReportsConfiguration::Instance().GetAllowUserFilter() || user.IsAdmin() || owner == user.GetName();
}

void LoadSavedFilterWithDatabases(WebReportsDataContext& context, WebReportsFilter& filter) {
    const bool wasActive = filter.GetDatabases().IsActive();
    filter.GetDatabases().SetActive(false);
    std::vector<std::int32_t> ids;
    context.GetReportingDatabase().ReadSavedFilter(context, filter, ids);
    // The filter's database rows name exactly the databases it lets through,
    // whatever was listed before.
    if (filter.GetDatabases().IsActive()) filter.GetDatabases().ExcludeAll();
    for (const std::int32_t id : ids) filter.GetDatabases().Include(id);
    if (wasActive) filter.GetDatabases().SetActive(true);
    ExcludeOtherRegisteredDatabases(context, filter);
}

void ApplyUserRestriction(WebReportsDataContext& context, const WebReportsUser& user, WebReportsFilter& restriction) {
    if (user.IsAdmin()) return;
    if (!user.GetConsoleUsers().empty()) {
        RestrictToConsoleOperators(context, user, restriction);
        return;
    }
    const std::string saved = user.GetSavedUserFilter();
    if (saved.empty()) return;
    restriction.SetID(saved);
    // A restriction whose filter is gone shows nothing, rather than
    // everything: its user stays restricted until an administrator changes
    // the privileges.
    if (!context.GetReportingDatabase().SavedFilterExists(restriction.GetName(), restriction.GetOwner())) {
        restriction.GetDatabases().SetActive(true);
        restriction.GetDatabases().ExcludeAll();
        return;
    }
    LoadSavedFilterWithDatabases(context, restriction);
}

void InitDataContextFilters(WebReportsDataContext& context, const WebReportsUser& user) {
    for (const RemoteDatabaseEntry& database : context.GetGlobalState().EnumerateRemoteDatabases()) {
        if (database.disabled) continue;
        const std::int32_t id = context.GetDatabaseID(database.name);
        if (id < 0) continue;
        context.GetRestrictionFilter().GetDatabases().Include(id);
        context.GetReportFilter().GetDatabases().Include(id);
    }
    ApplyUserRestriction(context, user, context.GetRestrictionFilter());
}

void ReadReportFilterFromRequest(WebReportsDataContext& context, URLParameters& parameters, const WebReportsUser& user,
                                 std::int64_t nowSeconds) {
    WebReportsFilter& filter = context.GetReportFilter();
    const bool save = parameters.GetBoolOrDefault("SaveFilter", false);
    const std::string key = parameters.GetValueOrEmpty("CompressedFilter");
    URLParameters all = parameters;
    if (!key.empty()) context.RestoreFilterParameters(key, all);
    ReadFilterParameters(all, context, filter, nowSeconds);
    if (!save) {
        const std::string name = parameters.TakeValueOrEmpty("FilterName");
        if (!name.empty()) {
            parameters.Remove("OldSavedFilterName");
            parameters.AddValue("OldSavedFilterName", name);
            WebReportsFilter saved;
            saved.SetID(name);
            if (!CanUseSavedFilter(saved.GetOwner(), user))
                throw ExceptionPL(LocalizeTextWithArgument("The saved filter '{x}' is not available to you.",
                                                           saved.GetDisplayName()));
            LoadSavedFilterWithDatabases(context, saved);
            filter.Merge(saved);
            StoreFilterParameters(context, parameters, filter);
        }
    }
    context.PrepareVisibleSets();
}
