#pragma once
// The analysis pages:
// - "All Analyses" (report type "il", ReportInventoryList): every analysis
//   the user may see with the activations that count, searchable by name
//   ("AnalysisBeginsWith"), sorted and paged;
// - "AnalysisComputerList": the computers whose result for one property of
//   one analysis activation ("RetrievedProperty", "AnalysisID",
//   "AnalysisDB", "AnalysisInteger") is a value ("RetrievedValue"; the
//   placeholders "<error>", "<undefined>" and "<none>" are values too),
//   narrowed by "ComputerNameBegins".

#include "WebReports/ReportCore/ReportBase.h"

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

// Installs the analysis report classes in the report factory.
void InstallAnalysisReports();
