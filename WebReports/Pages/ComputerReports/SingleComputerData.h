#pragma once
// What the single computer page shows of one computer, collected through
// the data context: its retrieved properties and client settings, the
// Patchels relevant and remediated on it, its action results, the analyses
// activated for it and the comments on it. A collector returns at once,
// leaving its output empty, when the user's filters reject the computer's
// database.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "Database/Queries/Computers/Comments.h"
#include "Store/Patchel/PatchelIDs.h"
#include "WebReports/Data/StoreWalks/PageRows.h"
#include "WebReports/Web/ReportCore/ObjectList.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

class ReportProgress;
class WebReportsDataContext;

struct ComputerIdentity {
    std::string name;  // set from the "Computer Name" values
    ComputerID computer = 0;
    std::int32_t databaseID = -1;
};

// One row of the property tables: the property's name and one value.
struct WebReportsRetrievedProperty {
    WebReportsRetrievedProperty(std::string propertyName, std::string value) : name(std::move(propertyName)) {
        values.insert(std::move(value));
    }
    // The smallest value, "" without one.
    std::string GetFirstValue() const { return values.empty() ? std::string() : *values.begin(); }

    std::string name;
    std::set<std::string> values;
};
// The property tables' columns: 0 "Name" (a link to the property) and 3
// "Value" (a link to the computers with the value); a client setting's
// "name=value" shows its decoded name and value. They sort by the names
// and the first values as sort texts; any other kind equal.
struct RetrievedPropertyCells {
    const ReportTableContext& table;
    bool clientSettings = false;
};
using RetrievedPropertyTable = ColumnTable<WebReportsRetrievedProperty, RetrievedPropertyCells>;
const RetrievedPropertyTable& RetrievedPropertyColumns();
int CompareRowsByColumn(const WebReportsRetrievedProperty& a, const WebReportsRetrievedProperty& b,
                        const RowSortContext& context, const ReportColumn& column);
using RetrievedPropertyRows = WebReportsObjectList<WebReportsRetrievedProperty>;

// Every universal property of the computer's database: "<not reported>"
// without a result, "<error>", "<none>", else one row per value ("client
// administrators" with the database's master operators); "Client
// Settings" to the second list. The identity's name becomes the last
// "Computer Name" value.
void GetComputerProperties(WebReportsDataContext& context, ComputerIdentity& computer,
                           RetrievedPropertyRows& properties, RetrievedPropertyRows& clientSettings);
// The Patchels proper (shown globally) with a result on the computer, and
// of them those relevant now and those not.
void GetComputerPatchels(WebReportsDataContext& context, const ComputerIdentity& computer, VNTPatchelIDSet& all,
                         VNTPatchelIDSet& relevant, VNTPatchelIDSet& remediated, ReportProgress& progress);
// One row per reportable action of the database with a result on the
// computer, with that result's status.
void GetComputerActionResults(WebReportsDataContext& context, const ComputerIdentity& computer,
                              WebReportsObjectList<WebReportsActionWithStatus>& actions);
// The active activations whose analysis (or the activation's copy in the
// action site) is relevant on the computer, for a master operator's
// activation, or for one that the computer's "client administrators" name.
void GetComputerAnalyses(WebReportsDataContext& context, const ComputerIdentity& computer,
                         WebReportsObjectList<AnalysisRow>& analyses);
using AnalysisRowMap = std::map<VNTPatchelID, std::vector<AnalysisRow>, VNTPatchelIDLess>;
bool AddAnalysisIfActivatedForComputer(WebReportsDataContext& context, std::int32_t databaseID,
                                       const ComputerIdentity& computer, const VNTPatchelID& analysis,
                                       const AnalysisRow& row, bool masterOperator, AnalysisRowMap& rows);
// The comments on the computer that are not deleted, by row.
void GetComputerComments(WebReportsDataContext& context, const ComputerIdentity& computer,
                         WebReportsObjectList<Comment>& comments);
