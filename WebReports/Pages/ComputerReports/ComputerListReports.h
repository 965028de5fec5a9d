#pragma once
// The computer lists that are little more than the computer table: the
// computers whose result for one retrieved property holds a value (page
// "ComputerListReport"), and every computer group with the IDs of its
// members ("Computers By Group", the Create Report page's report type
// "cg").

#include <string>
#include <string_view>

#include "WebReports/Data/StoreWalks/RetrievedPropertySelector.h"
#include "WebReports/Pages/ComputerTable/ComputerTable.h"
#include "WebReports/Web/ReportCore/ReportBase.h"

class RetrievedPropertyResult;

// Whether one computer's result holds the wanted text: "<undefined>" an
// undefined result, "<error>" an error result (which matches nothing
// else), "<none>" a result without values, any other text a value equal to
// it without regard to letter case.
bool PropertyValuesMatch(const RetrievedPropertyResult& result, std::string_view wanted);

// Parameters: "RetrievedProperty" (a property's key text or name) and
// "RetrievedValue" (both required), "ComputerNameBegins", the table's sort
// and page parameters. "<not reported>" lists the computers without a
// result; for "client administrators" a master operator's name lists every
// computer of its database that has a result.
class ReportPropertyComputerList : public ReportBase {
public:
    explicit ReportPropertyComputerList(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;
    void CollectComputers(const RetrievedPropertySelector& selector, const std::string& wanted,
                          std::string_view namePrefix, ComputerRowList& rows);
};

class ReportComputerGroup : public ReportBase {
public:
    explicit ReportComputerGroup(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;
};
