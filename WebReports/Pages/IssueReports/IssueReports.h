#pragma once
// The issue pages:
// - "Issue Assessment" (page "VAReport", report type "va"): per chosen
//   Patchel ("PatchelParam") the computers it still affects and those it no
//   longer does, with total and remediated share, broken down by up to
//   three retrieved properties' values, by database and by computer group
//   (an indented tree; a flat table in CSV and printable output). Its form
//   "Create Issue Assessment" offers the Patchels with a result.
// - "Issue Compliance" (page "VCReport", report type "vc"): per chosen
//   Patchel its computers in five groups by how long it has been relevant
//   on them ("firstDay" and "secondDay" days), with the deployment share.
// - "Relevant Issue History" and "Average Relevant Issue History" (page
//   "PatchelHistoryReport", report types "fh" and "af"): the relevant
//   Patchels and computers of every database over a chosen period, by
//   hour, day or week, or their quotient.
// - "Patchel History" (page "SinglePatchelHistoryReport", report type
//   "ft"): the affected and regressed computers of the chosen Patchels over
//   time, by hour or day.

#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Time/ZonedTime.h"
#include "WebReports/Web/Charts/GraphNodes.h"
#include "WebReports/Web/ReportCore/ReportBase.h"

struct VNTPatchelID;
class WebReportsPatchelTree;
struct IssueTableState;

class ReportIssueAssessment : public ReportBase {
public:
    ReportIssueAssessment(PageContext& context, bool editForm) : ReportBase(context), editForm_(editForm) {}
    void PrintReport() override;

private:
    void PrintEditForm();
    void PrintResult();
    void WriteTreeRows(const WebReportsPatchelTree& node, std::int32_t level, IssueTableState& state);
    void WriteChildRows(const WebReportsPatchelTree& node, std::int32_t level, IssueTableState& state);

    bool editForm_;
};

class ReportIssueCompliance : public ReportBase {
public:
    ReportIssueCompliance(PageContext& context, bool editForm) : ReportBase(context), editForm_(editForm) {}
    void PrintReport() override;

private:
    void PrintEditForm();
    void PrintResult();

    bool editForm_;
};

class ReportPatchelCountHistory : public ReportBase {
public:
    ReportPatchelCountHistory(PageContext& context, bool editForm) : ReportBase(context), editForm_(editForm) {}
    void PrintReport() override;

    // The relevant issue samples of every database between the bounds (a
    // default ZonedTime is no bound, and becomes the earliest or latest
    // sample time).
    void CollectHistoryNodes(WebReportsGraphNodeList& nodes, GraphLabelMode style, ZonedTime& start, ZonedTime& end);
    // The "GroupTime" radio buttons: by hour (also for an empty value), day
    // or week.
    void WriteGroupTimeChoice(std::string_view current);

private:
    void PrintEditForm();
    void PrintResult();
    // The line chart over the grid of buckets (the average page's one line,
    // else relevant issues and total computers; the average page's grid
    // becomes the averages).
    void WriteCountChart(WebReportsGraphNodeList& grid, bool average, bool enlarge);
    // The data points: the counts (or the average), time and database.
    void WriteDataPointTable(const WebReportsGraphNodeList& combined, bool average, std::int32_t page);

    bool editForm_;
};

class ReportPatchelHistory : public ReportBase {
public:
    ReportPatchelHistory(PageContext& context, bool editForm) : ReportBase(context), editForm_(editForm) {}
    void PrintReport() override;

    // One option per node (text and value its date text), the one equal to
    // the current text selected.
    void WriteLabelOptions(const WebReportsGraphNodeList& nodes, std::string_view current);
    // The chosen Patchels with their names, sites, numbers and the user's
    // Patchel fields.
    void WriteChosenPatchelTable(const WebReportsObjectList<VNTPatchelID>& patchels);

private:
    void PrintEditForm();
    void PrintResult();
    // The request's visible Patchels ("PatchelParam"), in its order; a site
    // no database knows is left out like an unknown Patchel.
    void TakeChosenPatchels(WebReportsObjectList<VNTPatchelID>& chosen, std::vector<VNTPatchelID>& listed);
    // The area chart of the running totals, unless the user turned charts
    // off.
    void WriteHistoryChart(const WebReportsGraphNodeList& totals, bool enlarge);
    // The period chooser: every bucket, also those outside the period shown.
    void WritePeriodChooser(const WebReportsGraphNodeList& grouped, const std::string& startText,
                            const std::string& endText);

    bool editForm_;
};

// Installs the issue report classes in the report factory.
void InstallIssueReports();
