#pragma once
// "SingleComputerReport": everything the user may see about one computer
// (parameter "ComputerName": the object identifier of its database's name
// and its ID) under a short information table, in seven sections that fold
// away: retrieved properties, client settings, relevant Patchels,
// remediated Patchels, action results, analyses and comments. Each section
// sorts by its own prefixed parameters (none, "CSettings", "RPatchel",
// "FPatchel", "Action", "Analysis", "Comment"); the last five page by their
// own "<prefix>ResultPage".

#include "WebReports/ReportCore/ReportBase.h"

class ReportSingleComputer : public ReportBase {
public:
    explicit ReportSingleComputer(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;
};
