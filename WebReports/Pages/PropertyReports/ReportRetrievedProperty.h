#pragma once
// "Single Retrieved Property Status" (page "RetrievedPropertiesReport",
// the Create Report page's report type "cs" for its form): which values the
// computers the user may see report for one property ("RetrievedProperties",
// a key text), on how many computers and what share of them; the first
// "GraphLimit" values (15) first, the rest paged below them; each value and
// count links to the computers reporting the value. The form picks the
// property, the kind of chart ("pie", "bar", "none"), the limit and the
// chart colours.

#include <memory>
#include <string>
#include <vector>

#include "WebReports/Pages/PropertyValues/PropertyValues.h"
#include "WebReports/Web/Charts/ChartWriters.h"
#include "WebReports/Web/ReportCore/ReportBase.h"
#include "WebReports/Web/ReportCore/ResultGroups.h"

class ReportRetrievedProperty : public ReportBase {
public:
    ReportRetrievedProperty(PageContext& context, bool editForm) : ReportBase(context), editForm_(editForm) {}
    void PrintReport() override;

    void PrintEditForm();
    void PrintResult();
    // The three radio buttons of the chart kinds, the given one checked
    // ("pie" for any other text).
    void WriteGraphTypeChoices(const std::string& chosen);
    // The legend of a pie chart: the first `limit` values, then "Other" when
    // there are more, coloured from the palette in turn.
    std::vector<ChartLegendEntry> BuildLegend(const RetrievedPropertySelector& selector, const TextTable& table,
                                              std::size_t limit, const ChartPalette& palette);
    // The chart of the value table's first `limit` rows in its order (their
    // counts summed as "Other" beyond them): a pie ("rpPieGraph") for "pie",
    // else bars ("rpBarGraph", three times as wide); the user's chart size,
    // the large one when enlarged.
    std::unique_ptr<FlexChart> BuildChart(const TextTable& table, std::size_t limit, const std::string& chartType,
                                          bool enlarge, const ChartPalette& palette, const std::string& propertyName);

private:
    // Back to the form with "badlimit" for a chart limit below 1.
    void RedirectForBadLimit();
    // The value table: the count row of the top results, the top results
    // on every page, then a count row and the rest paged; each value and
    // count a link to the computers with the value.
    void WriteValueTable(const RetrievedPropertySelector& selector, const TextTable& table, std::size_t computers,
                         std::int32_t limitParameter, ResultGroups& rest);

    bool editForm_;
};
