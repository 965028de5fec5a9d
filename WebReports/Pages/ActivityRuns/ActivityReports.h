#pragma once
// The saved report a "Stored Report" activity names, as the user it runs as
// (or the user who looks at it) may open it: by the rule of the report page
// (IsReportOpenToUser, WebReports/Data/ReportLookup), when the activity is
// made or changed, at every run, in its name and on its pages.

#include <optional>
#include <string>
#include <string_view>

#include "Database/Objects/StoreIdentities.h"
#include "Database/Objects/WebReportRecord.h"
#include "Sharewell/Base/Exceptions.h"

class ScheduledActivity;
class WebReportsDataContext;
class WebReportsUser;

// A run refused because its report is not (or no longer) open to its user:
// nothing was rendered, archived, mailed or handed to a program.
VNT_DECLARE_EXCEPTION(ActivityReportNotOpen, ExceptionPL);

struct ActivityReport {
    WebReportID id;
    WebReport report;
};

// How a report identifier stands for a user.
enum class ActivityReportAccess {
    kOpen,     // it names a report the user may open
    kNotOpen,  // it names a report the user may not open
    kMissing,  // it names no report (none of that number or name, a malformed identifier)
};

// The report of the identifier (any of the forms ResolveReportIdentifier
// reads) when it is open to the user; the access otherwise.
ActivityReportAccess FindActivityReport(WebReportsDataContext& context, const WebReportsUser& user,
                                        std::string_view identifier, std::optional<ActivityReport>& found);

// Whether the user may have the activity run: any activity but a stored
// report's, and one whose report is open to the user. Else the reason, in
// words that name the identifier as typed and nothing of the report.
std::string ActivityReportRefusal(WebReportsDataContext& context, const WebReportsUser& user,
                                  const ScheduledActivity& activity);
