#include "WebReports/Web/Frame/Help.h"

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

struct HelpTopic {
    const char* title;
    const char* text;
};

constexpr const char* kFilterHelp =
    "A filter narrows every report to the computers, sites and Patchels you choose. Pick a property and one or "
    "more of its values to include or exclude; the values offered are narrowed by the filter that is active now "
    "(a filter on a Patchel site, for example, offers only that site's Patchels). Click \"Done\" to apply the "
    "filter until you click a link of the navigation, or \"Save Filter\" to keep it under a name.";

// The topics by HelpID - 1.
constexpr HelpTopic kTopics[] = {
    {"Total Issues Detected",
     "The graph adds up, for each computer, the Patchels that are relevant on it: each relevant Patchel is an "
     "issue. The issues are grouped by their severity rating."},
    {"Issues Remediated",
     "The graph adds up the computers that returned \"Fixed\" for an action started in each time period of the "
     "x-axis, grouped by the severity of the issue the action fixes."},
    {"Total Number Of Computers",
     "The number of computers with the agent installed over time, not only the current total. The system "
     "collects the number once a day, at midnight."},
    {"Computer Vulnerability Status",
     "The computers broken down by severity rating. A computer counts at the severity of its most severe "
     "relevant Patchel: a computer with a \"Critical\" and an \"Important\" Patchel counts as Critical."},
    {"Overall Statistics",
     "<table border=\"0\">"
     "<tr><td><b>Total Number Of Computers</b></td><td>The computers you may see in all databases.</td></tr>"
     "<tr><td><b>Relevant Patchels Per Computer (average)</b></td><td>The relevant Patchel results divided by "
     "the number of computers.</td></tr>"
     "<tr><td><b>Total Number Of Patchels</b></td><td>The Patchels of all sites, each counted once.</td></tr>"
     "<tr><td><b>Total Number Of Patchel Sites</b></td><td>The sites that hold Patchels, tasks or analyses."
     "</td></tr>"
     "<tr><td><b>Total Number Of Tasks</b></td><td>The tasks of all sites.</td></tr>"
     "<tr><td><b>Total Number Of Analyses</b></td><td>The analyses of each database.</td></tr>"
     "<tr><td><b>Total Number Of Actions</b></td><td>The actions with an issuer that have at least one result."
     "</td></tr>"
     "<tr><td><b>Mean Time To Remediate</b></td><td>The average time from a Patchel becoming relevant on a "
     "computer to its being no longer relevant there.</td></tr>"
     "</table>"},
    {"Report Management",
     "The list of stored reports. To store a report, open it and choose \"Store Report\" under \"Report "
     "Actions\". To add reports to the Favorites box, choose \"Edit Favorites\" and mark them."},
    {"Create Filter", kFilterHelp},
    {"Edit Filter", kFilterHelp},
    {"Retrieved Property list",
     "The report groups the computers by the properties chosen in the Primary, Secondary and Tertiary lists and "
     "shows the values of the properties chosen under Summarize. Hold CTRL to select several."},
    {"Create Patchel Progress",
     "Select the Patchels and site names to include, holding CTRL to select several. When no site is selected, "
     "all Patchels are offered.<br><br>The \"Select\" button beside the sites chooses all Patchels of the "
     "selected sites; the \"Select\" button beside the Patchels adds the selected Patchels.<br><br>The "
     "\"Selected List\" shows the Patchels the report will cover."},
    {"Patchel Progress",
     "The report shows how far each selected Patchel has been remediated.<br><br>\"Last refreshed\" is when the "
     "page data was generated from memory, not when it was read from the database.<br><br>\"First detected\" is "
     "when the Patchel first became relevant on a computer; \"Mean time to remediate\" is the average time a "
     "computer took from the Patchel becoming relevant to its being fixed."},
    {"Patchel Progress Bar",
     "The bar compares the computers on which the Patchel was remediated with all computers it ever affected."},
    {"Create Issue Assessment",
     "The report shows the affected and the remediated computers of the selected Patchels (only Patchels that "
     "were ever relevant or remediated can be chosen), grouped by retrieved properties, databases or computer "
     "groups. Check \"Show all subtotal and total counts\" for the subtotals of each group."},
    {"Issue Assessment Report",
     "The affected and remediated counts grouped by up to three retrieved properties. The sum over a property's "
     "values can differ from the total when a database lacks the property: its computers are counted in the "
     "total only."},
    {"Issue Compliance Report",
     "The computers grouped by how long a Patchel has affected them: by default the last 7 days, 7 to 30 days, "
     "longer than 30 days, and those once affected but since remediated."},
    {"Patchel History Report",
     "The computers a group of Patchels affected over a period.<br>The counts of several Patchels are combined."
     "<br>\"Affected Computers\" are the computers on which a Patchel was relevant; \"Regressed Computers\" those "
     "on which it became relevant again.<br>Only the first and the last state of a computer are stored per "
     "Patchel."},
    {"Customized Executable",
     "The chosen program runs with the given arguments when the scheduled activity's triggers are met, as the "
     "service's user, in the background and without a user interface.<br /><ul>"
     "<li>&lt;activityname&gt;: the activity's name</li>"
     "<li>&lt;reportfile&gt;: the file with the generated report</li>"
     "<li>&lt;activitycreator&gt;: the activity's creator</li></ul>"},
    {"Web Reports URL",
     "The URL that points to this server. It is written into the database being added or edited and is shown "
     "under \"View Web Reports\" in all consoles connected to that database."},
};

constexpr std::int32_t kTopicCount = static_cast<std::int32_t>(sizeof kTopics / sizeof kTopics[0]);

}  // namespace

void ServeHelpPage(PageContext& context) {
    WebReportsHTML& writer = context.writer;
    writer.WriteHTMLResponseHead();
    writer.WriteDoctype();
    writer.StartHTML();
    writer.StartHead();
    writer.WriteTitleAndStylesheets(GetUserStylesheet(context.user), "Help");
    writer.EndHead();
    if (!context.parameters.HasParameter("HelpID")) {
        writer.WriteEscapedText(LocalizeText("Could not locate reference."));
        return;
    }
    WriteHelpBody(writer, context.parameters.GetInt("HelpID"));
    writer.EndHTML();
}

void WriteHelpBody(WebReportsHTML& writer, std::int32_t helpID) {
    Html content;
    if (helpID >= 1 && helpID <= kTopicCount) {
        const HelpTopic& topic = kTopics[helpID - 1];
        content = Html::Literal("<h3>") + LocalizeHtml(topic.title) + Html::Literal("</h3>") + LocalizeHtml(topic.text);
    } else {
        content = LocalizeHtml("Help reference does not exist for this item at this time.");
    }
    writer.StartBody("", "");
    writer.StartDiv("style=\"margin: 12px;\"");
    writer.WriteTextLine(content);
    writer.EndDiv();
    writer.EndBody();
}

Html MakeHelpLink(const WebReportsHTML& writer, std::int32_t helpID, const Html& text) {
    if (!writer.IsNormal() || helpID == 0) return Html();
    const Html shown = text.IsEmpty() ? Html::Literal("[ ? ]") : text;
    return Html::Literal("<a onclick=\"window.open('/webreports?page=Help&HelpID=") + Html::Number(helpID) +
           Html::Literal(
               "', '_blank', 'width=400,height=250,resizable=yes,status=yes,scrollbars=yes');\" "
               "onmouseover=\"this.style.cursor='help'\" style=\"font-size: 10px; color: #6699cc\">") +
           shown + Html::Literal("</a>");
}
