#pragma once
// "Computer Properties" (page "RetrievedPropertiesList", the Create Report
// page's report type "cl" for its form): every computer the user may see,
// grouped by up to three properties' values ("PrimaryRetrievedProperties",
// "SecondaryRetrievedProperties", "TertiaryRetrievedProperties", all three
// required, each possibly empty), then optionally by database
// ("IncludeDB") and by computer group ("IncludeGroup"); per computer the
// values of the summarised properties ("SummarizeRetrievedProperties") and
// optionally the Patchels relevant ("ShowPatchels") or remediated
// ("ShowRemediatedPatchels") on it, as a nested list or a count
// ("HidePatchels"). "HideComputers" shows counts per group only;
// "FilterErrors" leaves undefined results out of the grouping. The groups
// sort by the parameters without prefix, the computers by those with
// "Summarize", the Patchels by those with "Patchel"; the result pages by
// its rows.

#include <string>
#include <vector>

#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Pages/PropertyValues/PropertyTree.h"
#include "WebReports/Web/Html/Html.h"
#include "WebReports/Web/Html/HtmlAttributes.h"
#include "WebReports/Web/ReportCore/ReportBase.h"
#include "WebReports/Web/ReportCore/ResultGroups.h"

class ReportPropertyList : public ReportBase {
public:
    ReportPropertyList(PageContext& context, bool editForm) : ReportBase(context), editForm_(editForm) {}
    void PrintReport() override;

    void PrintResult();
    void PrintEditForm();
    // One row per visible computer with a cell per column (levels first, then
    // the summarised selectors) and, with either show flag, its Patchels.
    void CollectComputers(const PropertyLevels& levels, const std::vector<RetrievedPropertySelector>& summarised,
                          std::vector<ComputerPropertyRow>& rows, bool showRelevant, bool showRemediated);

private:
    // What the table of one request is written with.
    struct Table {
        std::vector<RetrievedPropertySelector> summarised;
        std::vector<std::string> summarisedNames;
        std::size_t levels = 0;
        std::size_t columns = 0;
        const ColumnSortOrder* groupOrder = nullptr;
        const ColumnSortOrder* computerOrder = nullptr;
        const ColumnSortOrder* patchelOrder = nullptr;
        ReportColumnList patchelColumns;
        ResultGroups* groups = nullptr;  // counts the computer and Patchel rows across the tree
        bool hideComputers = false;
        bool showPatchels = false;
        bool hidePatchels = false;
        std::string query;
    };

    void PrintPropertyTable(const Table& table, WebReportsPropertyTree& node, std::vector<Html>& groupTexts,
                            std::size_t depth);
    void PrintComputers(const Table& table, WebReportsPropertyTree& node, std::vector<Html>& groupTexts,
                        std::size_t depth);
    void PrintPatchelRows(const Table& table, const ComputerPropertyRow& row, std::size_t depth);
    void WriteCountRows(const Table& table, std::size_t depth, std::int32_t count, GroupItemRange shown, bool shortForm,
                        const std::vector<Html>& groupTexts, std::int32_t issueCount);
    void WriteIndent(std::size_t count, const std::vector<Html>& groupTexts);
    void WriteSpanCell(std::size_t count);
    // The Patchels' sortable headings ("Patchel" prefix) in a row of their
    // own under the summarised columns; the table's Patchel columns.
    void WritePatchelHeadingRow(Table& table);
    void WriteValueCell(const Table& table, const ComputerPropertyRow& row, std::size_t column);

    bool editForm_;
};
