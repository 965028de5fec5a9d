#pragma once
// "SingleComputerReport": everything the user may see about one computer
// (parameter "ComputerName": the object identifier of its database's name
// and its ID) under a short information table, in seven sections that fold
// away: retrieved properties, client settings, relevant Patchels,
// remediated Patchels, action results, analyses and comments. Each section
// sorts by its own prefixed parameters (none, "CSettings", "RPatchel",
// "FPatchel", "Action", "Analysis", "Comment"); the last five page by their
// own "<prefix>ResultPage".

#include "WebReports/Pages/ComputerReports/SingleComputerData.h"
#include "WebReports/Pages/PatchelTables/PatchelList.h"
#include "WebReports/Web/ReportCore/ReportBase.h"

// What the sections below the properties show, gathered before any of them
// is written.
struct ComputerSectionData {
    VNTPatchelIDSet relevantPatchels;
    VNTPatchelIDSet remediatedPatchels;
    PatchelCountMaps counts;
    WebReportsObjectList<WebReportsActionWithStatus> actions;
    WebReportsObjectList<AnalysisRow> analyses;
    WebReportsObjectList<Comment> comments;
};

class ReportSingleComputer : public ReportBase {
public:
    explicit ReportSingleComputer(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;

private:
    // The page head; for a computer not found its notice and the page's
    // end (false).
    bool WriteHead(const ComputerIdentity& computer, bool found);
    void CollectSectionData(const ComputerIdentity& computer, ComputerSectionData& data);
};
