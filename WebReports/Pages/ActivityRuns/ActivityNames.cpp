#include "WebReports/Pages/ActivityRuns/ActivityNames.h"

#include <optional>

#include "Database/Objects/WebReportRecord.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"
#include "WebReports/Pages/ActivityRuns/ActivityReports.h"

namespace {

std::string ActionName(WebReportsDataContext& context, const ScheduledActivity& activity) {
    std::string databaseName;
    std::uint32_t number = 0;
    try {
        ParseObjectIdentifier(activity.GetTypeParameters(), databaseName, number);
    } catch (const ExceptionPL&) {
        return LocalizeText("Unknown Action");
    }
    std::string name;
    std::string issuer;
    const std::int32_t databaseID = context.GetDatabaseID(databaseName);
    if (databaseID >= 0) context.GetActionNameAndIssuer(databaseID, number, name, issuer);
    if (name.empty()) return LocalizeText("Unknown Action");
    return std::to_string(number) + " - " + name + " (" + issuer + ")";
}

std::string ReportName(WebReportsDataContext& context, const WebReportsUser& user, const ScheduledActivity& activity) {
    std::optional<ActivityReport> found;
    const ActivityReportAccess access = FindActivityReport(context, user, activity.GetTypeParameters(), found);
    if (access == ActivityReportAccess::kOpen)
        return found->report.name + " (" +
               (found->id.Site ? context.GetSiteDisplayName(*found->id.Site) : found->report.username) + ")";
    // A report the user may not open is named as one that is gone: by the
    // identifier's number, which the user typed.
    WebReportID id;
    try {
        id = ResolveReportIdentifier(context, user, activity.GetTypeParameters());
    } catch (const DebuggableException&) {
        // A name or site that names nothing, or a number part that is no number.
        return LocalizeText("Unknown Report");
    }
    std::string text = LocalizeTextWithNumber("Unknown Report {id}", id.ObjectID);
    if (id.Site) text += " (" + context.GetSiteDisplayName(*id.Site) + ")";
    return text;
}

}  // namespace

std::string GetActivityName(WebReportsDataContext& context, const WebReportsUser& user,
                            const ScheduledActivity& activity) {
    const auto number = static_cast<std::uint32_t>(activity.GetID());
    switch (activity.GetType()) {
        case ScheduledActivity::kAction: return ActionName(context, activity);
        case ScheduledActivity::kStoredReport: return ReportName(context, user, activity);
        case ScheduledActivity::kAlert: return LocalizeTextWithNumber("Alert {id}", number);
        case ScheduledActivity::kOverview: return LocalizeTextWithNumber("Overview {id}", number);
        default: return std::string();
    }
}
