/*
 * Runs one activity as two passes of the same page code. The first writes the report, without mail
 * texts and creation line, to a temporary file that becomes the activity's last-run file; an
 * activity that acts on change stops there when the two are identical. The second writes the
 * output file and the mail body, which then go to delivery. Both passes share one flag, set when a
 * file reaches the size limit, so the second knows that the first was cut. Access to a stored
 * report is checked before any rendering, and the archive file is saved last.
 */
#include "WebReports/Pages/ActivityRuns/ActivityRun.h"

#include <algorithm>
#include <optional>

#include "Database/Objects/WebReportRecord.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"
#include "WebReports/Data/ScheduledActivities/WebReportsArchiveFileLocation.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActivityRuns/ActivityMail.h"
#include "WebReports/Pages/ActivityRuns/ActivityOutputs.h"
#include "WebReports/Pages/ActivityRuns/ActivityPlaceholders.h"
#include "WebReports/Pages/ActivityRuns/ActivityReports.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/TextUtilities.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportFiles/ReportFileWriters.h"
#include "WebReports/Web/Router/Dispatch.h"
#include "WebReports/Web/Router/TemplateParameters.h"

namespace {

// Discards everything (the first pass's mail texts).
class DiscardingWriter : public ClientWriter {
public:
    // Reports success, so the code that writes the page cannot tell that nothing is kept.
    bool Write(const void*, std::size_t) override { return true; }
    bool Read(void*, std::size_t, std::size_t& bytesRead) override {
        bytesRead = 0;
        return false;
    }
};

void WriteDirect(ClientWriter& writer, const std::string& text) {
    if (!text.empty()) writer.Write(text.data(), text.size());
}

// A "FilterName" without "/" names a saved filter of the report's owner.
std::string QualifyFilterNameForOwner(const std::string& owner, const std::string& queryText) {
    // Text without a FilterName comes back exactly as it was given; otherwise the parameters are
    // parsed, the filter names put in again one by one, and the whole text rebuilt. A name that
    // already holds a slash keeps the owner it states.
    URLParameters parameters;
    parameters.ParseQueryText(queryText);
    if (!parameters.HasParameter("FilterName")) return queryText;
    const URLParameter filter = parameters.TakeParameter("FilterName");
    for (const std::string& name : filter.GetValues())
        parameters.AddValue("FilterName",
                            name.find('/') == std::string::npos ? JoinObjectIdentifier(owner, name) : name);
    return parameters.ToQueryString();
}

// The base address of a saved report's page (its own files are found below
// it); "" for other types and for identifiers that name no report the user
// may open.
std::string ReportBaseAddress(WebReportsDataContext& context, const WebReportsUser& user,
                              const ScheduledActivity& activity) {
    if (activity.GetType() != ScheduledActivity::kStoredReport) return std::string();
    std::optional<ActivityReport> found;
    if (FindActivityReport(context, user, activity.GetTypeParameters(), found) != ActivityReportAccess::kOpen)
        return std::string();
    // The address only helps the page find its own files, so a failure to build it leaves the page
    // without a base and does not end the run.
    try {
        return context.GetWebReportURL(found->id, std::string());
    } catch (...) {
        return std::string();
    }
}

}  // namespace

std::uint32_t ActivityFileSizeLimit() {
    // At most 4095 MB: the file writers count in 32 bits.
    const std::int32_t megabytes =
        std::clamp(WebReportsConfiguration::Instance().GetSettings().scheduleActivityFileSize, 0, 4095);
    // Shifting by 20 turns megabytes into bytes: 10 becomes 10485760. The upper bound of 4095
    // gives 4293918720, which still fits in 32 bits; 4096 would wrap round to 0.
    return static_cast<std::uint32_t>(megabytes) << 20;
}

// Only adds to the parameters, so the caller passes an empty set. An activity type without a case
// here adds nothing. The page value chosen here also decides later, through IsAuthoredMarkupPage,
// whether the report stands in the mail body or is attached.
void SetActivityReportParameters(WebReportsDataContext& context, const WebReportsUser& user,
                                 const ScheduledActivity& activity, URLParameters& parameters) {
    switch (activity.GetType()) {
        case ScheduledActivity::kAction:
            parameters.AddValue("page", "SingleActionReport");
            parameters.AddValue("ActionID", activity.GetTypeParameters());
            break;
        case ScheduledActivity::kStoredReport: {
            // RunScheduledActivity has already refused a report that is not open, but the report
            // is looked up afresh here and may have been closed or deleted in between.
            std::optional<ActivityReport> found;
            // A report the user may not open (or none) is the saved-report
            // page of its identifier, which says it finds none.
            if (FindActivityReport(context, user, activity.GetTypeParameters(), found) != ActivityReportAccess::kOpen) {
                parameters.AddValue("page", "Report");
                parameters.AddValue("ReportID", activity.GetTypeParameters());
                break;
            }
            const WebReportID& id = found->id;
            const WebReport& report = found->report;
            // A site's report that breaks the rule of template reports runs
            // as the page that opens it, which shows the reason.
            if (IsSessionReport(id) && report.type == WebReport::kTemplate &&
                !CheckSiteReportParameters(report.urlParameters).empty()) {
                parameters.AddValue("page", "Report");
                parameters.AddValue("ReportID", activity.GetTypeParameters());
                break;
            }
            // Here the page is named by this code; for other reports it has to come from the saved
            // parameters parsed below.
            if (report.type == WebReport::kCustom) {
                parameters.AddValue("page", "CustomReport");
                parameters.AddValue("ReportID", activity.GetTypeParameters());
            }
            if (!report.urlParameters.empty()) {
                parameters.AddValue("ReportName", report.name);
                // Old sort parameters are converted first, then plain filter names are tied to the
                // report's owner. Without the owner, a plain name would not say whose filter is
                // meant when the activity runs as another user.
                parameters.ParseQueryText(
                    QualifyFilterNameForOwner(report.username, ConvertLegacySortParameters(report.urlParameters)));
            }
            break;
        }
        case ScheduledActivity::kOverview: parameters.AddValue("page", "Main"); break;
        default: break;
    }
}

void WriteActivityTriggerDescription(WebReportsHTML& writer, const ScheduledActivity& activity) {
    const bool relevance = activity.IsRelevanceOn();
    // An end time or the act-on-change setting alone prints nothing: one of the three triggers
    // must be present. Returning here also leaves out the blank line at the end.
    if (!relevance && activity.GetScheduleInterval() <= 0 && !activity.IsRunOnChange()) return;
    if (activity.GetScheduleInterval() > 0)
        writer.WriteEscapedTextLine(LocalizeTextWithArgument("This report is scheduled to run every {x}.",
                                                             FormatDuration(activity.GetScheduleInterval())));
    if (activity.IsRunOnChange())
        writer.WriteTextLine(LocalizeHtml("This report is scheduled to run after every data refresh."));
    if (activity.GetEndTime() != 0)
        writer.WriteEscapedTextLine(LocalizeTextWithArgument("This report will expire on {x}.",
                                                             FormatShortLocalDateTime(activity.GetEndTime())));
    if (activity.GetActOnChange())
        writer.WriteTextLine(LocalizeHtml("This report has changed since the last time it was run."));
    if (relevance) {
        static const char* const sentences[] = {
            "This report only runs when the relevance condition is true.",
            "This report only runs when the relevance condition has changed.",
            "This report only runs when the relevance condition becomes true.",
        };
        // The setting is used directly as an index, so it must be 0, 1 or 2 and the sentences must
        // stay in the order of its values: 1 picks "has changed", 2 picks "becomes true".
        writer.WriteText(LocalizeHtml(sentences[activity.GetRunWhenRelevance()]));
        writer.WriteLineBreak();
        // The expression and its answers are the user's texts: shown, never run.
        writer.WriteTextLine(
            LocalizeHtmlWithArgument("Relevance: {relevanceQuery}", writer.Escaped(activity.GetRelevance())));
        // Only the first answer carries the label; later ones are indented by spaces instead. With
        // no answers, nothing follows the relevance line.
        bool first = true;
        for (const std::string& answer : activity.GetLastAnswers()) {
            writer.WriteTextLine(first ? LocalizeHtmlWithArgument("Answer: {answerText}", writer.Escaped(answer))
                                       : Html::Literal("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp; ") +
                                             writer.Escaped(answer));
            first = false;
        }
    }
    writer.WriteLineBreak();
}

// Writes page head, mail texts, trigger description, truncation notice and report, in that order.
// What goes through the HTML writer reaches the page sink; the activity's own text and the links
// bypass it through the direct writer, so they appear in the mail but not in the output file.
// Reaching the size limit is recorded in the flag, while other exceptions pass to the caller.
void WriteActivityReport(const ActivityReportInputs& inputs, ClientWriter& directWriter, ClientWriter& pageSink,
                         bool firstPass, bool& sizeLimitReached) {
    const ScheduledActivity& activity = inputs.activity;
    WebReportsDataContext& context = inputs.context;
    const URLParameters& parameters = inputs.parameters;
    const WebReportsUser& user = inputs.user;
    const WebReportsArchiveFileLocation& output = inputs.output;
    // The page code receives these by non-const reference, so each pass works on its own copies
    // and the second starts from the same parameters and user as the first.
    URLParameters pageParameters = parameters;
    WebReportsUser pageUser = user;
    CookieJar cookies;
    WebReportsHTML writer(pageSink);
    ApplyReportFileFormat(activity.GetFormat(), writer);
    writer.SetOmitHTTPHead(true);
    // Two first passes over the same data compare equal.
    writer.SetShowGenerationTime(!firstPass);
    // Read before this pass can set the flag itself. During a run it is false in the first pass
    // and, in the second, tells whether the first was cut.
    const bool truncatedBefore = sizeLimitReached;
    try {
        JavaScriptIncludeList scripts;
        WritePageHead(writer, scripts, "", ReportBaseAddress(context, user, activity));
        if (!firstPass) {
            const std::string doc = activity.GetEmailDoc();
            if (!doc.empty()) {
                // Without archive output there is no lasting path to name, so the reportfile
                // placeholder becomes an empty pair of quotes.
                const std::string reportFile = activity.HasArchiveOutput()
                                                   ? output.GetDirectoryName() + "\\" + output.GetFileName()
                                                   : std::string();
                // The activity's text goes out as text: the mail comes from
                // the server, so nothing typed becomes its markup.
                const Html text = writer.Escaped(ExpandActivityPlaceholders(doc, context, user, activity, reportFile));
                // Line breaks are converted after escaping; the other way round, the break tags
                // themselves would be escaped and shown as text.
                WriteDirect(directWriter, LineBreaksAsHTML(text.Markup()) + "<br />\n");
            }
            WriteDirect(directWriter, MakeActivityEmailLinks(context, parameters, activity, output));
            // One field of its own in a CSV file.
            writer.WriteEscapedTextLine(LocalizeTextWithArgument("Report created: {timestamp}",
                                                                 FormatLongLocalDateTime(CurrentTimeInSeconds())));
            writer.WriteLineBreak();
        }
        // Written in both passes, so for an activity that acts on change, a new relevance answer
        // alone makes the first pass differ from the last-run file and leads to delivery.
        if (activity.GetIncludeTrigger()) {
            WriteActivityTriggerDescription(writer, activity);
            writer.WriteLineBreak();
        }
        // The notice stands ahead of the report because the place where the report is cut is the
        // end of the file, with no room left for it.
        if (truncatedBefore) {
            writer.WriteText(Html::Literal(kReportTruncatedNotice));
            writer.WriteLineBreak();
        }
        // DispatchPage writes the rest of the page, its end included; an alert, or a type without
        // a name, has no report page and is closed right after the texts above.
        if (*activity.GetTypeName() != '\0' && activity.GetType() != ScheduledActivity::kAlert)
            DispatchPage(writer, context, pageParameters, pageUser, cookies, true);
        else
            WritePageEnd(writer);
    } catch (const FileSizeLimitException&) {
        LogDebugLine("File size limit exceeded for activity: " + std::to_string(activity.GetID()) +
                     ".  File has been truncated.");
        // Never reset here: the flag belongs to the caller and carries the cut from the first pass
        // into the second.
        sizeLimitReached = true;
    }
}

void RenderActivityToFile(WebReportsDataContext& context, const URLParameters& parameters, const WebReportsUser& user,
                          const FileLocation& file, const ScheduledActivity& activity, bool& sizeLimitReached) {
    FileWritingPath path(file);
    FileClientWriter writer(path, 0, ActivityFileSizeLimit());
    DiscardingWriter direct;
    // Stands in for the archive file, which is read only for the mail texts that a first pass
    // leaves out.
    const WebReportsArchiveFileLocation none;
    WriteActivityReport({activity, context, parameters, user, none}, direct, writer, true, sizeLimitReached);
    // The file must be complete and closed on return, since the caller goes on to compare and copy
    // it.
    writer.Flush();
    path.Close();
}

void RenderActivityOutputs(const ScheduledActivity& activity, WebReportsDataContext& context,
                           const URLParameters& parameters, const WebReportsUser& user,
                           const WebReportsArchiveFileLocation& output, const FileLocation& mailBody,
                           bool& sizeLimitReached) {
    // Rendering goes to the temporary location; RunScheduledActivity calls Save on the archive
    // file only after delivery.
    FileWritingPath outputPath(output.GetTemporaryLocation());
    FileWritingPath bodyPath(mailBody);
    FileClientWriter outputWriter(outputPath, 0, ActivityFileSizeLimit());
    FileClientWriter bodyWriter(bodyPath, 0, ActivityFileSizeLimit());
    // A custom report's page goes with the mail as its attachment instead.
    const bool inlineMail = activity.HasEmailOutput() && (activity.GetEmailOptions() & 1) != 0 &&
                            activity.GetFormat() == "HTML" && !IsAuthoredMarkupPage(parameters.GetValueOrEmpty("page"));
    // Options value 5 is 1 plus 4: an HTML report then goes into both files, and with archive
    // output the mail also gets the archive link. With 4 alone the second target is null and the
    // body holds just the activity's text and links.
    FileClientWriterTee sink(&outputWriter, inlineMail ? &bodyWriter : nullptr);
    WriteActivityReport({activity, context, parameters, user, output}, bodyWriter, sink, false, sizeLimitReached);
    outputWriter.Flush();
    bodyWriter.Flush();
    outputPath.Close();
    bodyPath.Close();
}

void RunScheduledActivity(WebReportsDataContext& context, const WebReportsUser& user,
                          const ScheduledActivity& activity) {
    // These cases end quietly, without an exception, and leave the last-run file untouched.
    if (activity.IsExpired() || activity.IsDisabled() || CurrentTimeInSeconds() < activity.GetStartTime()) return;
    // Every output (the last-run file, the archive, its PDF, the mail, the
    // program) comes after this check: a report the user may not open, or
    // no longer may, is not rendered at all.
    const std::string refusal = ActivityReportRefusal(context, user, activity);
    if (!refusal.empty()) throw ActivityReportNotOpen(refusal);
    URLParameters parameters;
    SetActivityReportParameters(context, user, activity, parameters);
    bool sizeLimitReached = false;
    // Kept apart from the last-run file, because the two have to exist side by side for the
    // comparison below.
    const TemporaryFile firstPass;
    RenderActivityToFile(context, parameters, user, firstPass.GetLocation(), activity, sizeLimitReached);
    const FileLocation lastRun = GetLastRunFileLocation(activity.GetID());
    // The comparison has to come before the copy, after which the two files would be the same.
    // Without the act-on-change setting, the report is delivered whether or not it changed.
    if (activity.GetActOnChange() && FilesIdentical(firstPass.GetLocation(), lastRun)) return;
    // Happens ahead of the second pass and the delivery, so a run that fails later has still
    // replaced the last-run file.
    CopyFileReplacing(firstPass.GetLocation(), lastRun);
    // Without archive output, the default object still supplies the temporary location that the
    // second pass writes to and delivery reads from.
    WebReportsArchiveFileLocation output =
        activity.HasArchiveOutput() ? WebReportsArchiveFileLocation(activity, WebReportsArchiveFileLocation::PERMANENT)
                                    : WebReportsArchiveFileLocation();
    const TemporaryFile mailBody;
    RenderActivityOutputs(activity, context, parameters, user, output, mailBody.GetLocation(), sizeLimitReached);
    // Asks the same question of the page as RenderActivityOutputs did, so a custom report kept out
    // of the mail body is the one delivery treats as an attachment. The two tests must stay alike.
    DeliverActivityOutputs(user, mailBody.GetLocation(), context, activity, output.GetTemporaryLocation(),
                           IsAuthoredMarkupPage(parameters.GetValueOrEmpty("page")));
    // Comes after delivery, which may turn the output file into a PDF. An exception from delivery
    // skips this step, so the archive file is then not saved.
    if (activity.HasArchiveOutput()) output.Save();
}
