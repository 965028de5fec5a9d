#include "WebReports/Pages/ActivityRuns/ActivityNames.h"

#include <optional>

#include "Database/Objects/WebReportRecord.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Action/Action.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Data/ActionLookup/ActionIdentifiers.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"
#include "WebReports/Pages/ActivityRuns/ActivityReports.h"

namespace {

std::string ActionName(WebReportsDataContext& context, const ScheduledActivity& activity) {
    if (activity.GetTypeParameters().empty()) return LocalizeText("Unknown Action");
    std::string databaseName;
    std::uint32_t number = 0;
    try {
        ParseObjectIdentifier(activity.GetTypeParameters(), databaseName, number);
        // An action the user may not see, by the action page's rule, is
        // named as one that is gone: by the identifier's number, which the
        // user typed.
        const WebReportsDataContext::AllActionHandle found =
            FindActionByIdentifier(context, activity.GetTypeParameters());
        if (!found.AtEnd()) {
            const Action& action = *found->second;
            const std::string name = action.GetDisplayName();
            if (!name.empty())
                return std::to_string(number) + " - " + name + " (" + action.GetSMIMEFields().GetIssuer() + ")";
        }
    } catch (const DebuggableException&) {
        // No "<database>/<number>": it names no action.
        return LocalizeText("Unknown Action");
    }
    return LocalizeTextWithNumber("Unknown Action {id}", number);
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
