/*
 * Reads, gathers and writes the computer, action and comment sections of one Patchel in three
 * steps. TakePatchelSectionOrders picks the sort and page choices out of the parameters,
 * GatherPatchelSections fills a PatchelSections from the data context, and
 * WritePatchelComputerAndActionSections turns both into sections that can be toggled. The
 * haveComputerRows flag set while gathering later decides whether the computer tables print rows
 * already in memory or go through a kept table. Gathering therefore has to run before writing, on
 * the same PatchelSections.
 */
#include "WebReports/Pages/PatchelReports/SinglePatchelSections.h"

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActionReports/ActionRows.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/ToggleHeadings.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

// The prefixes here have to match the ones the tables are written with below: RC is the relevant
// side and FC the remediated side. A prefix changed in one place only would leave that table's
// sort and page choices without effect.
PatchelSectionOrders TakePatchelSectionOrders(URLParameters& parameters) {
    PatchelSectionOrders orders{ColumnSortOrder(parameters, "RC"), ColumnSortOrder(parameters, "FC"),
                                ColumnSortOrder(parameters, "Action"), ColumnSortOrder(parameters, "Comment")};
    // A request without a page parameter gives page 0 for that table; the four tables page
    // independently of each other.
    orders.relevantPage = parameters.TakeIntOrDefault("RCResultPage", 0);
    orders.remediatedPage = parameters.TakeIntOrDefault("FCResultPage", 0);
    orders.actionPage = parameters.TakeIntOrDefault("ActionResultPage", 0);
    orders.commentPage = parameters.TakeIntOrDefault("CommentResultPage", 0);
    return orders;
}

// Both sides are added first, so 30 relevant and 10 remediated computers give 10 / 40 = 0.25. The
// zero check avoids dividing 0 by 0, and the casts are needed because an integer division would
// cut 0.25 down to 0.
double PatchelSections::RemediatedFraction() const {
    const std::int32_t all = relevantCount + remediatedCount;
    return all == 0 ? 0.0 : static_cast<double>(remediatedCount) / static_cast<double>(all);
}

void GatherPatchelSections(WebReportsDataContext& context, const VNTPatchelID& id, ReportProgress& progress,
                           PatchelSections& sections, bool visibility, bool computerRows) {
    // The identity is stored because the writer needs it later, both to name the kept tables and
    // to walk the computers again.
    sections.patchel = id;
    sections.haveComputerRows = computerRows;
    if (computerRows) {
        // One walk hands each row to one of two callbacks, the first for computers still relevant
        // and the second for remediated ones.
        context.SplitPatchelComputers(
            id, [&](const WebReportsComputerWithTime& row) { sections.relevant.Add(row); },
            [&](const WebReportsComputerWithTime& row) { sections.remediated.Add(row); });
        // The counts are taken from the lists just filled, so the numbers shown agree with the
        // rows printed.
        sections.relevantCount = static_cast<std::int32_t>(sections.relevant.Size());
        sections.remediatedCount = static_cast<std::int32_t>(sections.remediated.Size());
    } else {
        std::unordered_map<VNTPatchelID, std::int32_t> relevant;
        std::unordered_map<VNTPatchelID, std::int32_t> other;
        // A progress object of its own takes whatever the count call reports, so that the caller's
        // progress moves only through the fixed positions set below.
        ReportProgress quiet;
        context.GetPatchelComputerCounts({id}, relevant, other, quiet);
        // Indexing a map that has no entry for the Patchel inserts a 0, so a Patchel without
        // results counts as 0 on that side.
        sections.relevantCount = relevant[id];
        sections.remediatedCount = other[id];
    }
    progress.SetPosition(200);
    context.ListPatchelActions(id, [&](const WebReportsActionWithStatus& row) { sections.actions.Add(row); });
    progress.SetPosition(300);
    std::map<std::int32_t, std::vector<Comment>> comments;
    sections.commentCount = context.GetPatchelComments(id, comments);
    // The rows are regrouped into sortable lists, one per database. A database whose list is empty
    // gets no entry, because the entry is made by its first comment.
    for (const auto& [databaseID, list] : comments)
        for (const Comment& comment : list) sections.comments[databaseID].Add(comment);
    progress.SetPosition(400);
    // When visibility is not asked for, the map stays as the caller passed it.
    if (visibility) context.GetPatchelVisibilityFlags(id, sections.visibility);
    progress.SetPosition(500);
}

// Each of the four sections gets a range of 100: with a start of 500 they run 500 to 600, 600 to
// 700, 700 to 800 and 800 to 900. The start is passed by value, so the caller has to advance its
// own.
void WritePatchelComputerAndActionSections(const PatchelSectionPage& page, PatchelSectionOrders& orders,
                                           PatchelSections& sections, std::uint32_t start) {
    WebReportsHTML& writer = page.writer;
    // Opens a division that the caller of the lambda must close with EndDiv. The same division
    // name goes to the toggle heading and to the id attribute, which is how the toggle finds what
    // to show or hide.
    const auto heading = [&](const char* title, const char* division, const char* image) {
        WriteToggleHeading3(writer, page.scripts, page.user, writer.Escaped(LocalizeText(title)), division, image);
        writer.StartDiv(HtmlAttributes::Value("id", division));
    };
    // The two computer sections differ only in these values. Rows and orders are held by
    // reference, so nothing is copied and the table must not outlive the sections.
    const struct {
        const char* title;
        const char* image;
        const char* division;
        const char* time;
        const char* prefix;
        bool relevant;
        ComputerRowList& rows;
        const ColumnSortOrder& order;
        std::int32_t page;
    } computerSections[] = {
        {"Affected Computers", "ACImg", "ACDiv", "Time Detected", "RC", true, sections.relevant, orders.relevant,
         orders.relevantPage},
        {"Remediated Computers", "RCImg", "RCDiv", "Time Remediated", "FC", false, sections.remediated,
         orders.remediated, orders.remediatedPage},
    };
    for (const auto& section : computerSections) {
        page.progress.SetRange(start, start + 100);
        start += 100;
        heading(section.title, section.division, section.image);
        const ComputerTableRequest request{writer,        page.requestParameters, page.reportParameters,
                                           page.user,     page.dataContext,       section.page,
                                           section.order, page.progress,          LocalizeText(section.time),
                                           section.prefix};
        if (sections.haveComputerRows) {
            PrintComputerTable(request, section.rows);
        } else {
            // The rows of one side of the Patchel's results, kept between
            // requests while the sessions' data stays the same.
            const std::string table = std::string("PatchelComputers/") + section.prefix + '/' +
                                      std::to_string(sections.patchel.Site) + '/' + std::to_string(sections.patchel.ID);
            const bool relevant = section.relevant;
            // The name carries the prefix, so the two sides of a Patchel never share kept rows:
            // site 2 and ID 15 give "PatchelComputers/RC/2/15" and "PatchelComputers/FC/2/15". The
            // callback walks both sides but adds only the rows of its own.
            PrintKeptComputerTable(request, table, [&](ComputerRowList& rows) {
                page.dataContext.SplitPatchelComputers(
                    sections.patchel,
                    [&](const WebReportsComputerWithTime& row) {
                        if (relevant) rows.Add(row);
                    },
                    [&](const WebReportsComputerWithTime& row) {
                        if (!relevant) rows.Add(row);
                    });
            });
        }
        writer.EndDiv();
    }

    page.progress.SetRange(start, start + 100);
    start += 100;
    heading("Action Results", "ADiv", "AImg");
    // The request's parameters are const and are used again for the comments, so the default
    // columns go into a copy.
    URLParameters actionParameters = page.requestParameters;
    if (!actionParameters.HasParameter("ActionColumn")) {
        // Both values are added under one name, which makes the default a list of two columns. A
        // request that names any ActionColumn gets exactly its own choice.
        actionParameters.AddValue("ActionColumn", LocalizeText("Fixed"));
        actionParameters.AddValue("ActionColumn", LocalizeText("Failed"));
    }
    WriteActionList(ActionListRequest{writer, page.dataContext, actionParameters, page.user, page.reportParameters,
                                      orders.actions, "Action", false},
                    sections.actions, orders.actionPage, page.progress);
    writer.EndDiv();

    page.progress.SetRange(start, start + 100);
    heading("Comments", "CDiv", "CImg");
    PrintCommentTable(
        PatchelPageTable{writer, page.requestParameters, page.reportParameters, page.user, page.dataContext},
        sections.commentCount, orders.commentPage, orders.comments, sections.comments);
    writer.EndDiv();
}
