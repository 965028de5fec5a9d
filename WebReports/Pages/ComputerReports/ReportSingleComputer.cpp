/*
 * Builds the page about a single computer: a head, a short information table and a row of sections
 * that fold away. PrintReport first reads each section's sort and page from the parameters, then
 * fetches the properties, because they give both the computer's name for the title and the sign
 * that it was found. If it was, CollectSectionData gathers the data of the later sections, and the
 * section writers sort and print it in page order. They share one Sections value, which holds
 * references to the page's writer, parameters, query and progress, so those must outlive it.
 */
#include "WebReports/Pages/ComputerReports/ReportSingleComputer.h"

#include <string>

#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActionReports/ActionRows.h"
#include "WebReports/Pages/ComputerReports/SingleComputerData.h"
#include "WebReports/Pages/PatchelTables/PatchelList.h"
#include "WebReports/Pages/PropertyValues/PropertyValues.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/ToggleHeadings.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTables.h"

namespace {

// The title is the English text and is localized when written. The two IDs tie the heading to the
// block it folds, so they have to differ between the sections of a page.
struct SectionIDs {
    const char* title;
    const char* imageID;
    const char* divID;
};

// Leaves the div open: each section writer closes it with EndDiv after its table, or the next
// section would end up inside this one and fold away with it.
void WriteSectionStart(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                       const SectionIDs& section) {
    WriteToggleHeading3(writer, scripts, user, writer.Escaped(LocalizeText(section.title)), section.divID,
                        section.imageID);
    writer.StartDiv(HtmlAttributes::Value("id", section.divID));
}

// Works on a copy, so the login parameters leave the links but stay in the report's own
// parameters.
std::string SingleComputerLinkQuery(const URLParameters& parameters) {
    URLParameters links = parameters;
    links.RemoveLoginParameters();
    return links.ToQueryString();
}

// The sort and the result page of one section, from its prefixed
// parameters.
struct SectionRequest {
    // The prefix keeps the sections apart: "Action" reads its page from "ActionResultPage", and a
    // missing number means page 0, so turning the page in one table leaves the others where they
    // are.
    SectionRequest(URLParameters& parameters, const std::string& prefix)
        : order(parameters, prefix), page(parameters.TakeIntOrDefault(prefix + "ResultPage", 0)) {}
    ColumnSortOrder order;
    std::int32_t page = 0;
};

// What every section of the page is written with.
struct Sections {
    WebReportsHTML& writer;
    const JavaScriptIncludeList& scripts;
    const WebReportsUser& user;
    const URLParameters& requestParameters;
    WebReportsDataContext& dataContext;
    // Refers to the caller's string. A temporary passed here would be gone before the first
    // section is written.
    const std::string& query;
    ReportProgress& progress;

    void Start(const SectionIDs& section) const { WriteSectionStart(writer, scripts, user, section); }
    // The prefix must be the one the SectionRequest was read with, or the table's links would set
    // parameters that PrintReport does not read for this section.
    ResultTableOptions Options(const SectionRequest& request, const char* prefix, const char* singular,
                               const char* plural) const {
        return {user, requestParameters, request.page, prefix, LocalizeText(singular), LocalizeText(plural)};
    }
};

// The name and ID, the database.
void WriteComputerInfo(WebReportsHTML& writer, const ComputerIdentity& computer, const std::string& database) {
    writer.StartTable("");
    // The name comes from the agent: escaped like the others.
    writer.WriteLabelValueRow(LocalizeHtml("Computer Name: "), writer.Escaped(computer.name));
    writer.WriteLabelValueRow(LocalizeHtml("Database: "), writer.Escaped(database));
    // The ID is a number and goes through the number formatter instead of the escaping used for
    // the two texts.
    writer.WriteLabelValueRow(LocalizeHtml("Computer ID: "), Html::Number(computer.computer));
    writer.EndTable();
}

// A table of properties and their values: every row, under sortable
// headings.
void WritePropertySection(const Sections& s, const SectionIDs& section, RetrievedPropertyRows& rows,
                          const ColumnSortOrder& order, const char* prefix, bool clientSettings) {
    // The chosen columns serve the headings, the sorting and the cells alike, so they are picked
    // before any of these and stay alive until the rows are written.
    const RetrievedPropertyTable& table = RetrievedPropertyColumns();
    const ReportColumnList columns = table.Choose({ColumnKind::kName, ColumnKind::kPercentageOrProperty});
    s.Start(section);
    s.writer.StartStripedTable("width=100% border=0", "", "");
    s.writer.StartRow("");
    WriteColumnHeadingRow(s.writer, s.requestParameters, s.user, columns, prefix, 0, "");
    s.writer.EndRow();
    table.Sort(rows, RowSortContext{s.dataContext, order, columns});
    const ReportTableContext cells{s.writer, s.requestParameters, s.dataContext, s.query, columns};
    // No paging here: everyRow is set, so the page stays 0 and the nouns for the row count stay
    // empty.
    ResultTableOptions options{s.user, s.requestParameters, 0, prefix, "", ""};
    options.everyRow = true;
    ResultTableWriter<WebReportsRetrievedProperty, RetrievedPropertyCells> parts(
        s.writer, options, table, columns, RetrievedPropertyCells{cells, clientSettings}, rows);
    // The rows report to a progress object of their own, so the page's progress stays where
    // CollectSectionData left it, at 700, until PrintReport moves it to 750.
    ReportProgress untracked;
    parts.WriteRows(untracked);
    s.writer.EndTable();
    s.writer.EndDiv();
}

// Serves both the relevant and the remediated Patchels; set, request, prefix and section IDs tell
// them apart. The counts cover the Patchels of both sets, so they are passed in and not gathered
// again for each table.
void WritePatchelSection(const Sections& s, const SectionIDs& section, const VNTPatchelIDSet& set,
                         const SectionRequest& request, const char* prefix, const PatchelCountMaps& counts) {
    WebReportsObjectList<VNTPatchelID> list;
    ReportColumnList columns;
    // Fills the list and the columns together, and so has to run before the row context below,
    // which is built with those columns.
    PreparePatchelList(s.dataContext, set, s.user, request.order, counts, list, columns, kPatchelListKindPatchel);
    s.Start(section);
    const PatchelRowContext context{ReportTableContext{s.writer, s.requestParameters, s.dataContext, s.query, columns},
                                    s.user, counts};
    WritePatchelListTable(context, request.page, list, s.progress, prefix, LocalizeText("Patchel"),
                          LocalizeText("Patchels"));
    s.writer.EndDiv();
}

void WriteActionSection(const Sections& s, WebReportsObjectList<WebReportsActionWithStatus>& actions,
                        const SectionRequest& request) {
    const ActionTable& table = ActionColumns();
    const ReportColumnList columns =
        table.Choose({ColumnKind::kActionID, ColumnKind::kActionStatus, ColumnKind::kType, ColumnKind::kName,
                      ColumnKind::kSiteName, ColumnKind::kOperator, ColumnKind::kStartTime, ColumnKind::kSourceName});
    // Sorts the caller's list in place, before the table writer picks the rows of the requested
    // page; sorting afterwards would order the wrong rows.
    table.Sort(actions, RowSortContext{s.dataContext, request.order, columns});
    s.Start({"Action Results", "AImg", "ADiv"});
    const ActionTablePrinter printer{s.writer, s.requestParameters, s.dataContext, s.query, columns, s.user};
    WriteResultTable(s.writer, s.Options(request, "Action", "action", "actions"), table, columns, printer, actions,
                     s.progress);
    s.writer.EndDiv();
}

// Follows the same steps as the action section, but the plain table context is enough to print the
// cells, as no user is needed for them.
void WriteAnalysisSection(const Sections& s, WebReportsObjectList<AnalysisRow>& analyses,
                          const SectionRequest& request) {
    const ComputerAnalysisTable& table = ComputerAnalysisColumns();
    const ReportColumnList columns = table.Choose({ColumnKind::kName, ColumnKind::kSiteName, ColumnKind::kOperator,
                                                   ColumnKind::kStartTime, ColumnKind::kActivationStatus});
    table.Sort(analyses, RowSortContext{s.dataContext, request.order, columns});
    s.Start({"Analyses", "AnImg", "AnDiv"});
    WriteResultTable(s.writer, s.Options(request, "Analysis", "analysis", "analyses"), table, columns,
                     ReportTableContext{s.writer, s.requestParameters, s.dataContext, s.query, columns}, analyses,
                     s.progress);
    s.writer.EndDiv();
}

// The database name is handed to the cells separately, because every comment listed belongs to the
// one computer and so to the one database.
void WriteCommentSection(const Sections& s, WebReportsObjectList<Comment>& comments, const SectionRequest& request,
                         const std::string& database) {
    const ReportColumnList columns = CommentTableColumns();
    CommentColumns().Sort(comments, RowSortContext{s.dataContext, request.order, columns});
    s.Start({"Comments", "CImg", "CDiv"});
    const ReportTableContext table{s.writer, s.requestParameters, s.dataContext, s.query, columns};
    WriteResultTable(s.writer, s.Options(request, "Comment", "comment", "comments"), CommentColumns(), columns,
                     CommentCells{table, database}, comments, s.progress);
    s.writer.EndDiv();
}

}  // namespace

// The order matters throughout: parameters are read before the link query is made from them,
// properties before the head, and all data before the sections that show it.
void ReportSingleComputer::PrintReport() {
    // No section pages by the unprefixed number, as the properties, which have the empty prefix,
    // show every row. Removing it keeps it out of the links.
    parameters.Remove("ResultPage");
    ColumnSortOrder propertyOrder(parameters, "");
    ColumnSortOrder settingsOrder(parameters, "CSettings");
    const SectionRequest actionRequest(parameters, "Action");
    const SectionRequest relevantRequest(parameters, "RPatchel");
    const SectionRequest remediatedRequest(parameters, "FPatchel");
    const SectionRequest analysisRequest(parameters, "Analysis");
    const SectionRequest commentRequest(parameters, "Comment");
    std::string databaseName;
    std::uint32_t computerID = 0;
    // The identifier carries the database's name, while the look-ups want its ID, so the name is
    // translated on the next line. The computer's own name stays empty until GetComputerProperties
    // finds it.
    ParseObjectIdentifier(parameters.TakeValue("ComputerName"), databaseName, computerID);
    ComputerIdentity computer{std::string(), computerID, dataContext.GetDatabaseID(databaseName)};

    RetrievedPropertyRows properties;
    RetrievedPropertyRows clientSettings;
    GetComputerProperties(dataContext, computer, properties, clientSettings);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    // For a computer not found, WriteHead has already written the notice and ended the page, so
    // nothing may be written after this return.
    if (!WriteHead(computer, !properties.IsEmpty())) return;

    ComputerSectionData data;
    CollectSectionData(computer, data);
    const std::string database = dataContext.GetDatabaseName(computer.databaseID);
    WriteComputerInfo(writer, computer, database);

    // Made after the section parameters and the computer's identifier have been read, from what
    // the parameters hold by then. It stays a named local because Sections refers to it.
    const std::string query = SingleComputerLinkQuery(parameters);
    const Sections sections{writer, scripts, user, requestParameters, dataContext, query, progress};
    WritePropertySection(sections, {"Retrieved Properties", "RPImg", "RPDiv"}, properties, propertyOrder, "", false);
    WritePropertySection(sections, {"Client Settings", "CSImg", "CSDiv"}, clientSettings, settingsOrder, "CSettings",
                         true);
    // From here each section has its own slice of the progress: 750 to 800 and 800 to 850 for the
    // Patchels, 850 to 900 for actions, 900 to 930 for analyses, 940 to 990 for comments. The
    // position is set first, so a section with few rows still ends its slice.
    progress.SetPosition(750);
    progress.SetRange(750, 800);
    WritePatchelSection(sections, {"Relevant Patchels", "RPaImg", "RPaDiv"}, data.relevantPatchels, relevantRequest,
                        "RPatchel", data.counts);
    progress.SetPosition(800);
    progress.SetRange(800, 850);
    WritePatchelSection(sections, {"Remediated Patchels", "FPaImg", "FPaDiv"}, data.remediatedPatchels,
                        remediatedRequest, "FPatchel", data.counts);
    progress.SetPosition(850);
    progress.SetRange(850, 900);
    WriteActionSection(sections, data.actions, actionRequest);
    progress.SetPosition(900);
    progress.SetRange(900, 930);
    WriteAnalysisSection(sections, data.analyses, analysisRequest);
    progress.SetPosition(940);
    progress.SetRange(940, 990);
    WriteCommentSection(sections, data.comments, commentRequest, database);
    writer.WriteLineBreak();
    writer.EndReportPage();
}

bool ReportSingleComputer::WriteHead(const ComputerIdentity& computer, bool found) {
    // The frame escapes the title.
    const std::string title = found && !computer.name.empty()
                                  ? LocalizeTextWithArgument("Computer \"{x}\"", computer.name)
                                  : LocalizeText("Single Computer");
    // Written in both cases, since the notice needs a page around it too. It comes before any
    // other output of the report.
    PrintHeader(title, "", 0, kActionFilter | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);
    if (found) return true;
    // One notice covers all the causes, because GetComputerProperties leaves the list empty alike
    // for a rejected database and for a computer the user may not see. The whole sentence is
    // escaped, the database name with it.
    writer.WriteEscapedText(
        "The computer cannot be found.  The computer may no longer exist in the database \"" +
        dataContext.GetDatabaseName(computer.databaseID) +
        "\", the computer may be being filtered out, or you do not have sufficient privileges to view the "
        "computer.");
    writer.EndReportPage();
    return false;
}

// The Patchels come first because the two counting calls need their IDs. The positions from 300 to
// 700 mark finished steps that do not report progress themselves.
void ReportSingleComputer::CollectSectionData(const ComputerIdentity& computer, ComputerSectionData& data) {
    progress.SetRange(100, 200);
    VNTPatchelIDSet allPatchels;
    GetComputerPatchels(dataContext, computer, allPatchels, data.relevantPatchels, data.remediatedPatchels, progress);
    progress.SetPosition(200);
    progress.SetRange(200, 300);
    // Counts for relevant and remediated Patchels together: 5 of one and 3 of the other are 8 IDs
    // in one call, and both tables read the same maps.
    dataContext.GetPatchelComputerCounts(allPatchels, data.counts.affected, data.counts.remediated, progress);
    progress.SetPosition(300);
    dataContext.CountPatchelActions(allPatchels, data.counts.deployedActions);
    progress.SetPosition(400);
    GetComputerActionResults(dataContext, computer, data.actions);
    progress.SetPosition(500);
    GetComputerAnalyses(dataContext, computer, data.analyses);
    progress.SetPosition(600);
    GetComputerComments(dataContext, computer, data.comments);
    progress.SetPosition(700);
}
