#pragma once
// The analysis pages:
// - "All Analyses" (report type "il", ReportInventoryList): every analysis
//   the user may see with the activations that count, searchable by name
//   ("AnalysisBeginsWith"), sorted and paged;
// - "AnalysisComputerList": the computers whose result for one property of
//   one analysis activation ("RetrievedProperty", "AnalysisID",
//   "AnalysisDB", "AnalysisInteger") is a value ("RetrievedValue"; the
//   placeholders "<error>", "<undefined>" and "<none>" are values too),
//   narrowed by "ComputerNameBegins";
// - "SingleAnalysisReport": one activation's info box, one table of
//   distinct values per property of the analysis (count and share of the
//   computers counted; the tables page and sort apart, prefixed by the
//   property's position), and the comments on the analysis;
// - "SingleAnalysisComputerListReport": the computers of one activation, a
//   column per property of the analysis and per global property the user
//   added ("CustomProperties", carried by every link and form).

#include "WebReports/Web/ReportCore/ReportBase.h"

class ReportInventoryList : public ReportBase {
public:
    explicit ReportInventoryList(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;
};

class AnalysisComputerList : public ReportBase {
public:
    explicit AnalysisComputerList(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;
};

class ReportSingleAnalysis : public ReportBase {
public:
    explicit ReportSingleAnalysis(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;
};

class ReportSingleAnalysisComputers : public ReportBase {
public:
    explicit ReportSingleAnalysisComputers(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;
};

// Installs the analysis report classes in the report factory.
void InstallAnalysisReports();
