#include "WebReports/Pages/ActivityPages/ActivityDescription.h"

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActivityRuns/ActivityNames.h"
#include "WebReports/Pages/ActivityRuns/ActivityRun.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

void WriteLabelRow(WebReportsHTML& writer, const std::string& label, const Html& value) {
    writer.StartRow("");
    writer.StartCell("");
    writer.WriteText(writer.Escaped(label), kStyleBold);
    writer.EndCell();
    writer.WriteCell(value, "");
    writer.EndRow();
}

}  // namespace

void WriteActivitySummaryTable(WebReportsHTML& writer, const ScheduledActivity& activity) {
    writer.StartTable("");
    WriteLabelRow(writer, LocalizeText("Schedule ID:"), Html::Number(activity.GetID()));
    WriteLabelRow(writer, LocalizeText("Creator") + ":", writer.Escaped(activity.GetUsername()));
    WriteLabelRow(writer, LocalizeText("Start Time") + ":",
                  writer.Escaped(FormatLongLocalDateTime(activity.GetStartTime())));
    WriteLabelRow(writer, LocalizeText("Expire Time") + ":",
                  activity.GetEndTime() == 0 ? Html::Literal("None")
                                             : writer.Escaped(FormatLongLocalDateTime(activity.GetEndTime())));
    if (activity.GetScheduleInterval() > 0 && activity.GetNextAttempt() != 0)
        WriteLabelRow(writer, LocalizeText("Next Scheduled Time:"),
                      writer.Escaped(FormatLongLocalDateTime(activity.GetNextAttempt())));
    writer.EndTable();
}

void WriteActivityTrigger(WebReportsHTML& writer, const ScheduledActivity& activity) {
    writer.WriteText(writer.Escaped(LocalizeText("Activity Trigger:")), kStyleBold);
    writer.StartList("");
    const std::int32_t interval = activity.GetScheduleInterval();
    if (interval > 0)
        writer.WriteListItem(
            writer.Escaped(LocalizeTextWithArgument("Generate report every {x}", FormatDuration(interval))));
    if (activity.IsRunOnChange()) writer.WriteListItem(writer.Escaped(LocalizeText("Generate report every refresh.")));
    if (!activity.IsRunOnChange() && interval < 1)
        writer.WriteListItem(writer.Escaped(LocalizeText("Generate report once") + "."));
    if (activity.IsRelevanceOn()) {
        static const char* const modes[] = {"Generate report when relevance evaluates to true",
                                            "Generate report when relevance evaluation output has changed",
                                            "Generate report when relevance first evaluates to true"};
        writer.WriteListItem(writer.Escaped(LocalizeText(modes[activity.GetRunWhenRelevance()])));
        writer.WriteLineBreak();
        writer.WriteTextLine(writer.Escaped(LocalizeText("Relevance: ")) + writer.Escaped(activity.GetRelevance()));
        const std::set<std::string>& answers = activity.GetLastAnswers();
        if (!answers.empty()) {
            writer.WriteText(writer.Escaped(LocalizeText("Evaluation: ")));
            if (answers.size() == 1) {
                writer.WriteTextLine(writer.Escaped(*answers.begin()));
            } else {
                writer.StartList("");
                for (const std::string& answer : answers) writer.WriteListItem(writer.Escaped(answer));
                writer.EndList();
            }
        }
    }
    if (activity.GetActOnChange())
        writer.WriteListItem(writer.Escaped(LocalizeText("Send email/store archive only when report has changed")));
    if (activity.GetIncludeTrigger())
        writer.WriteListItem(writer.Escaped(LocalizeText("Include trigger information in report")));
    writer.EndList();
}

void WriteActivityReportLink(WebReportsHTML& writer, WebReportsDataContext& context, const WebReportsUser& user,
                             const ScheduledActivity& activity) {
    if (activity.GetType() == ScheduledActivity::kAlert) return;
    writer.WriteTextLine(writer.Escaped(LocalizeTextWithArgument("Activity Report ({format}):", activity.GetFormat())),
                         kStyleBold);
    if (activity.GetType() == ScheduledActivity::kAction) writer.WriteText(writer.Escaped(LocalizeText("Action: ")));
    if (activity.GetType() == ScheduledActivity::kStoredReport)
        writer.WriteText(writer.Escaped(LocalizeText("Report: ")));
    URLParameters parameters;
    SetActivityReportParameters(context, user, activity, parameters);
    writer.WriteTextLine(
        writer.MakeLink("/webreports?" + BuildURLQuery(parameters, context), GetActivityName(context, user, activity)));
}

void WriteActivityOptions(WebReportsHTML& writer, const WebReportsUser& user, const ScheduledActivity& activity) {
    const auto line = [&writer](const char* prefix, const std::string& value) {
        writer.WriteTextLine(writer.Escaped(LocalizeText(prefix)) + writer.Escaped(value));
    };
    if (activity.HasEmailOutput()) {
        writer.WriteText(writer.Escaped(LocalizeText("Email Report: ")), kStyleBold);
        writer.WriteLineBreak();
        line("To: ", activity.GetEmailAddress());
        line("From: ", activity.GetEmailFrom());
        line("Subject: ", activity.GetEmailSubject());
        if (!activity.GetEmailDoc().empty()) line("Message: ", activity.GetEmailDoc());
        const std::int32_t options = activity.GetEmailOptions();
        std::string included;
        const std::pair<std::int32_t, const char*> parts[] = {
            {1, "Full Report"}, {2, "Current Report Link"}, {4, "Current Archive Link"}};
        for (const auto& [bit, text] : parts) {
            if ((options & bit) == 0) continue;
            if (!included.empty()) included += ", ";
            included += LocalizeText(text);
        }
        if (!included.empty()) line("Include: ", included);
        writer.WriteLineBreak();
    }
    if (activity.HasArchiveOutput()) {
        writer.WriteText(writer.Escaped(LocalizeText("Archive Report: ")), kStyleBold);
        writer.WriteLineBreak();
        line("Archive Folder: ",
             user.IsAdmin() ? activity.GetArchiveFolderLocation().GetSystemPath() : activity.GetArchiveFolder());
        if (activity.GetLimitArchiveOn()) {
            const std::string kind = activity.GetLimitArchiveType();
            std::string limit;
            if (kind == "time")
                limit = LocalizeTextWithArgument("Only keep archives for {x}",
                                                 FormatDuration(activity.GetLimitArchiveTime()));
            else if (kind == "space")
                limit = LocalizeTextWithArgument("Limit archives to {x} MB",
                                                 std::to_string(activity.GetLimitArchiveSpace()));
            else if (kind == "count")
                limit =
                    LocalizeTextWithArgument("Only keep {x} entries", std::to_string(activity.GetLimitArchiveCount()));
            if (!limit.empty()) writer.WriteTextLine(writer.Escaped(limit));
        }
        writer.WriteLineBreak();
    }
    if (activity.HasCustomOutput()) {
        writer.WriteText(writer.Escaped(LocalizeText("Customized Executable") + ": "), kStyleBold);
        writer.WriteLineBreak();
        writer.WriteTextLine(writer.Escaped(activity.GetCustomExe()) + Html::Literal(" ") +
                             writer.Escaped(activity.GetCustomArgs()));
        writer.WriteLineBreak();
    }
}

const WebReportsUser& ActivitySortContext::GetUser() const {
    if (user == nullptr) throw NullUser();
    return *user;
}

int CompareRowsByColumn(const ScheduledActivity& a, const ScheduledActivity& b, const RowSortContext& request,
                        const ReportColumn& column) {
    const WebReportsUser user = WebReportsUser::ForName(request.dataContext.GetUserName());
    const ScheduledActivitySortNames names([&request, &user](const ScheduledActivity& activity) {
        return GetActivityName(request.dataContext, user, activity);
    });
    return ScheduledActivityColumns().CompareRows(
        a, b, RowSortContext{request.dataContext, request.order, request.columns, &names}, column);
}

void ScheduledActivityList::SortActivities(const ActivitySortContext& context) {
    // The user is needed only when the names decide.
    const ScheduledActivitySortNames names([&context](const ScheduledActivity& activity) {
        return GetActivityName(context.dataContext, context.GetUser(), activity);
    });
    ScheduledActivityColumns().Sort(*this, RowSortContext{context.dataContext, context.order, context.columns, &names});
}

void WriteActivityHold(WebReportsHTML& writer, WebReportsGlobalState& global) {
    const std::string held = global.DescribeActivityHold();
    if (held.empty()) return;
    writer.WriteWarningBox(writer.Escaped(held));
    writer.WriteLineBreak();
}
