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

#include "WebReports/ReportCore/ReportBase.h"

class WebReportsPatchelTree;
struct IssueTableState;

class ReportIssueAssessment : public ReportBase {
public:
    ReportIssueAssessment(PageContext& context, bool editForm) : ReportBase(context), editForm_(editForm) {}
    void PrintReport() override;

private:
    void PrintEditForm();
    void PrintResult();
    void WriteTreeRows(WebReportsPatchelTree& node, std::int32_t level, IssueTableState& state);
    void WriteChildRows(WebReportsPatchelTree& node, std::int32_t level, IssueTableState& state);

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

// Installs the issue report classes in the report factory.
void InstallIssueReports();
