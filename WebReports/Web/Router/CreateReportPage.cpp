/*
 * Builds the form on which a user picks a kind of report, and turns the posted choice into a
 * report that prints itself. Two constant tables drive both: one lists the kinds with their group,
 * code and report class, the other holds the text shown for a code, and the code joins them. The
 * form writes a radio button per permitted kind and a script that fills a details panel from the
 * second table. Its answer comes back as page "CreateNewReport2" with the code in "ReportType",
 * which the handler looks up in the first table before it creates and prints the report.
 */
#include "WebReports/Web/Router/CreateReportPage.h"

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Frame/ErrorPages.h"
#include "WebReports/Web/Frame/PageBoxes.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ReportBase.h"
#include "WebReports/Web/Router/PageTable.h"

namespace {

// One radio button of the form and what its choice creates. The order of the rows is the order on
// the page.
struct ReportKind {
    const char* group;  // null: same group as the kind before
    const char* radioID;
    // Sent as the value of "ReportType" and used as the key into the descriptions, so it must be
    // unique among the kinds and have a row in kDescriptions.
    const char* code;
    const char* label;
    const char* reportClass;
    // With -1 the report is created with 0, since the creating call needs some number.
    int editFormFlag;  // -1: the class takes no flag
    // Checked when the choice is posted; the form still lists the kind for a read-only user.
    bool refusedToReadOnly;
};

// A row with a null group belongs to the nearest heading above it, so moving a row can change its
// group. For example "sc" stands under "Computer:" because "cl" opened that group. Several rows
// share ReportPatchelList and differ in code and label.
constexpr ReportKind kKinds[] = {
    {"Computer:", "ReportType0", "cl", "Computer Properties", "ReportPropertyList", 1, true},
    {nullptr, "ReportType1", "sc", "All Computers", "ReportComputerList", -1, false},
    {"Retrieved Property:", "ReportType3", "cs", "Single Retrieved Property Status", "ReportRetrievedProperty", 1,
     true},
    {"Analysis:", "ReportType4", "il", "All Analyses", "ReportInventoryList", -1, false},
    {"Patchel:", "ReportType5", "tf", "All Patchels", "ReportPatchelList", -1, false},
    {nullptr, "ReportType6", "rf", "Relevant Patchels", "ReportPatchelList", -1, false},
    {nullptr, "ReportType8", "va", "Issue Assessment", "ReportIssueAssessment", 1, true},
    {nullptr, "ReportType9", "vc", "Issue Compliance", "ReportIssueCompliance", 1, true},
    {nullptr, "ReportType10", "fp", "Patchel Progress", "ReportPatchelProgress", 1, true},
    {"Task:", "ReportType11", "tl", "All Tasks", "ReportPatchelList", -1, false},
    {"Baseline:", "ReportType12", "bl", "All Baselines", "ReportPatchelList", -1, false},
    {"Action:", "ReportType13", "as", "Action Summary", "ReportActionList", 1, true},
    {"History:", "ReportType14", "ft", "Patchel History", "ReportPatchelHistory", 1, true},
    {nullptr, "ReportType15", "fh", "Relevant Issue History", "ReportPatchelCountHistory", 1, true},
    {nullptr, "ReportType16", "af", "Average Relevant Issue History", "ReportPatchelCountHistory", 1, true},
    {"Unmanaged Assets:", "ReportType17", "ua", "All Unmanaged Assets", "ReportUnmanagedAssets", 1, true},
    {"Operators:", "ReportType18", "ao", "All Operators", "ReportOperatorList", -1, false},
    {"Hidden:", "ReportType7", "hf", "Hidden Items", "ReportHiddenItem", -1, false},
    {"Advanced:", "ReportType19", "av", "Blank Report", "ReportStoreReport", -1, false},
};

// The panel's content for one code. Title and text go unescaped into a single-quoted script string
// that becomes innerHTML, so markup in them takes effect and an apostrophe needs a backslash in
// the script, written \\' here.
struct Description {
    const char* code;
    const char* title;
    const char* picture;  // null: none
    const char* text;
};

constexpr Description kDescriptions[] = {
    {"cl", "Computer Properties", "properties.png",
     "List of computers with user selected Retrieved Properties. Computers can also be grouped by Retrieved "
     "Properties.  Relevant and remediated Patchels can also be listed under each computer."},
    {"sc", "Computer List", "singlecomputer.png",
     "Lists all computers in the VNT deployment.  Select a computer in the VNT deployment to display the Single "
     "Computer Report."},
    {"cs", "Retrieved Property", "singlerp.png",
     "Select a Retrieved Property from a list.  Displays a pie or bar graph of the values of the selected property."},
    {"il", "All Analyses", "allanalyses.png", "Lists all Analyses with status and activation information."},
    {"tf", "All Patchels", "allpatchel.png",
     "Lists all Patchels. Displays the number of computers affected by the Patchel and the number of actions taken "
     "by the Patchel. Shows other Patchel properties depending on your Web Reports user settings."},
    {"rf", "Relevant Patchels", "allpatchel.png",
     "Lists all relevant Patchels and analogous information to the \\'All Patchels\\' report."},
    {"hf", "Hidden Items", "hpatchel.png",
     "Lists all hidden Patchels, Tasks, Analyses and Baselines with select properties."},
    {"va", "Issue Assessment", "assessment.png",
     "Displays the relevant and remediated computer counts for user selected Patchels. Allows computers to be "
     "grouped by Retrieved Properties."},
    {"vc", "Issue Compliance", "compliance.png",
     "For user selected Patchels, groups relevant computers based on the time they last became relevant. Places all "
     "remediated computers for the Patchel in one group."},
    {"fp", "Patchel Progress", "fprogress.png",
     "Compares the number of currently affected computers to the total number of computers that have been affected "
     "by user selected Patchels."},
    {"tl", "All Tasks", "alltasks.png",
     "Lists all Tasks.  Displays the number of affected computers and the number of actions taken by each Task."},
    {"bl", "All Baselines", "baseline.png",
     "Lists all Baselines.  Shows affected and remediated computers, along with actions deployed."},
    {"as", "Action Summary", "actionlist.png", "Lists all actions."},
    {"ft", "Patchel History", "singlehistory.png", "Displays the history of user selected Patchels."},
    {"fh", "Relevant Issue History", "issuehistory.png", "Displays the count of all relevant Patchels over time."},
    {"af", "Average Relevant Issue History", "avghistory.png",
     "Displays the count of all relevant Patchels averaged over the number of computers over time."},
    {"ua", "All Unmanaged Assets", "unmanagedassets.png", "Lists all the unmanaged assets."},
    {"ao", "All Operators", "operators.png",
     "Lists all VNT operators with counts of their administrable computers and deployed actions."},
    {"av", "Blank Report", nullptr, "Create a custom report."},
};

// The result must end in a slash, because picture names are appended directly: the fallback gives
// "/images/vntreports/ENU/properties.png" for "cl". A configuration that throws costs at most the
// pictures, not the page.
std::string ImagesURL() {
    try {
        return WebReportsConfiguration::Instance().GetImagesURL();
    } catch (...) {
        return "/images/vntreports/ENU/";
    }
}

}  // namespace

// Writes one assignment to descArray per row, so the browser can switch descriptions without
// another request. The images address is read once for all rows.
std::string BuildReportDescriptionScript() {
    const std::string images = ImagesURL();
    std::string script =
        "function GetDescription(selectedReport, divID) {\n  desc = '';\n  var descArray = new Array();\n";
    for (const Description& description : kDescriptions) {
        // The texts are written for the script's quoted strings (the English
        // ones escape their apostrophes), and so are their translations.
        const std::string title = LocalizeText(description.title);
        const std::string text = LocalizeText(description.text);
        // The closing tag reaches the script as <\/b>, which JavaScript reads as </b>, so this tag
        // puts no "</" inside the inline script.
        script += "  descArray['" + std::string(description.code) + "'] = '<b>" + title + "<\\/b><br>";
        if (description.picture != nullptr) script += "<img src=\"" + images + description.picture + "\"><br><br>";
        script += text + "';\n";
    }
    // The lookup has no fallback: a code without a row in kDescriptions would show "undefined" in
    // the panel.
    script +=
        "  paragraphObject = document.getElementById( divID );\n"
        "  paragraphObject.innerHTML = descArray[selectedReport];\n}\n";
    return script;
}

void PrintCreateReportPage(PageContext& context) {
    WebReportsHTML& writer = context.writer;
    // A copy, because entries are taken out of it below while the page start and the filter box
    // still need the request's own parameters.
    URLParameters copy = context.parameters;
    JavaScriptIncludeList scripts;
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    scripts.Include(JavaScriptIncludeList::kHTMLInput);
    // The scripts must be collected before WritePageBodyStart, which receives the list.
    scripts.AddInlineScript(BuildReportDescriptionScript());
    writer.WriteHTMLResponseHead();
    const std::int32_t navigationIndex = copy.TakeIntOrDefault("navHistoryIndex", -1);
    // Click handlers run only on a click, so the panel is filled for the preselected kind when the
    // page loads. The form name, the field name and the panel's id here must match those written
    // below.
    const AttributeScript onload =
        "GetDescription(" + scripts.FindOutValueCall("document.createForm.ReportType") + ", 'reportDetails');";
    WritePageBodyStart(PageStart{writer, &context.dataContext, context.pageFlag, &context.user, &context.cookies,
                                 &context.parameters, scripts, onload, LocalizeText("Create Report"), 0,
                                 navigationIndex, kActionFilter, true});
    WriteActiveFilterBox(writer, context.parameters, context.dataContext);
    writer.StartReportsForm("", "createForm", "", "");
    // The form supplies both names itself, through the hidden "page" input and the radio buttons.
    // Left in the copy, they would be posted a second time with their old values.
    copy.Remove("page");
    copy.Remove("ReportType");
    writer.WriteHiddenRequestParameters(copy);
    writer.StartTable("border=\"0\" width=\"100%\" cellpadding=\"10\"");
    writer.StartRow("");
    writer.StartCell("align=\"left\" width=\"40%\" valign=\"top\" rowspan=\"2\"");
    writer.WriteRawLine(LocalizeHtml("Please choose a report type:"));
    writer.WriteLineBreak();
    writer.WriteHiddenInput("page", "CreateNewReport2");
    // DispatchPage sets up the context's filters before it calls this handler, so the restriction
    // is already known here.
    const bool restricted = context.dataContext.GetRestrictionFilter().IsActive();
    bool firstGroup = true;
    bool skippingGroup = false;
    for (const ReportKind& kind : kKinds) {
        if (kind.group != nullptr) {
            const std::string group = kind.group;
            // Decided anew at each heading, so a skipped group ends at the next one. For a user
            // who is not an administrator "Hidden:" and "hf" are left out, then "Advanced:" clears
            // the flag and "av" is shown.
            skippingGroup = group == "Hidden:" && !context.user.IsAdmin();
            if (skippingGroup) continue;
            // The blank line separates groups, so none precedes the first. A skipped group leaves
            // before this point and adds no gap.
            if (!firstGroup) writer.WriteLineBreak();
            firstGroup = false;
            writer.WriteEscapedTextLine(LocalizeText(kind.group), kStyleBold);
        }
        if (skippingGroup) continue;
        const std::string code = kind.code;
        // The two issue history counts are not offered while a restriction filter is active; "ft"
        // in the same group stays.
        if (restricted && (code == "fh" || code == "af")) continue;
        // Both forms make the same call; the one for "bl" differs only by a space after the
        // parenthesis.
        const AttributeScript click = code == "bl" ? AttributeScript("GetDescription( this.value, 'reportDetails' )")
                                                   : AttributeScript("GetDescription(this.value, 'reportDetails')");
        // "cl" starts out checked, so the form has a choice even if the user clicks none.
        writer.WriteRadioButton("ReportType", kind.code, writer.Escaped(LocalizeText(kind.label)), kind.radioID, click,
                                code == "cl", true);
    }
    writer.EndCell();
    writer.StartCell("valign=\"top\"");
    // Left empty here; GetDescription finds it by this id and fills it.
    writer.StartParagraph("id=\"reportDetails\"");
    writer.EndParagraph();
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.WriteLineBreak();
    writer.WriteSubmitButton(LocalizeText("Next"));
    writer.EndForm();
    writer.EndReportPage();
}

// Finds the row for the posted code, refuses unknown codes and forbidden kinds, then creates the
// report and lets it print the whole answer.
void CreateReportFromType(PageContext& context) {
    LogDebugLine("Create a new report...");
    const std::string type = context.parameters.GetValue("ReportType");
    const ReportKind* chosen = nullptr;
    for (const ReportKind& kind : kKinds) {
        if (type == kind.code) chosen = &kind;
    }
    // "cg" is accepted here although the form has no button for it; keeping it out of kKinds keeps
    // it off the page.
    static constexpr ReportKind kComputerGroups = {nullptr, "", "cg", "", "ReportComputerGroup", -1, false};
    if (type == "cg") chosen = &kComputerGroups;
    if (chosen == nullptr) {
        WriteErrorPage(context.writer, &context.dataContext, &context.user, &context.cookies, &context.parameters,
                       "Unknown report", "Report type '" + type + "' unknown.");
        return;
    }
    // DispatchPage checks read-only users by page name, which is "CreateNewReport2" for every
    // kind, so the check by kind has to be made here.
    if (chosen->refusedToReadOnly && context.user.IsReadOnly()) {
        WriteErrorPage(
            context.writer, &context.dataContext, &context.user, &context.cookies, &context.parameters,
            LocalizeText("Create Report"),
            LocalizeText("As a Read-Only user, you do not have sufficient permissions to access this page."));
        return;
    }
    // The flag -1 becomes 0: "cl" passes 1, "sc" passes 0. For kinds that share a class, such as
    // "tf" and "rf", the label differs, and the context's parameters still hold the chosen
    // "ReportType".
    std::unique_ptr<ReportBase> report = CreateReportOfClass(
        chosen->reportClass, context, chosen->editFormFlag < 0 ? 0 : chosen->editFormFlag, LocalizeText(chosen->label));
    report->PrintReport();
}
