#pragma once
// What the analysis pages share: an analysis row (WebReportsAnalysis,
// Data/StoreWalks/PageRows.h) filled from the store for the activation a page shows,
// the computers that report results for it with one result per property of
// the analysis, the rows of the All Analyses and Hidden Items lists, the
// info box and the list table of analysis rows, and their order by column.
//
// Which activations a user sees: one issued by a master operator always;
// a local one when the server lets every user see local analyses
// ("AllowAllAnalyses"), when the user is not restricted, or when the user's
// restriction on "client administrators" admits its issuer. Showing a local
// activation restricts the rest of the request to its issuer's computers.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "Sharewell/Time/Instant.h"
#include "Store/Patchel/PatchelIDs.h"
#include "Store/Property/RetrievedPropertyResult.h"
#include "WebReports/Data/StoreWalks/PageRows.h"
#include "WebReports/Web/ReportCore/ObjectList.h"
#include "WebReports/Web/ReportCore/ResultTables.h"

class JavaScriptIncludeList;
class PropertyConditions;
class ReportProgress;
class ResultPager;
class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

// A row for an analysis of a site (its display name as identifiers name
// it) in a database: "Not Activated", the first activation to be shown.
WebReportsAnalysis MakeAnalysisRow(std::string siteName, std::uint32_t analysisID, std::int32_t databaseID);
// The site name, "/" and the number (the "AnalysisID" of the links).
std::string GetAnalysisIdentifierText(const WebReportsAnalysis& row);
// "Not Activated", "Activated Globally", "Activated Locally", "Deleted"
// (translated); "" for another code.
std::string GetAnalysisStatusText(ActivationStatus status);
// The activation time at the server's offset ("%04i-%02i-%02i %02i:%02i:%02i"),
// "" without one.
std::string GetAnalysisTimeText(const WebReportsAnalysis& row);

// A computer with one result per property of the analysis (a null result
// is an empty one: no flags, no values).
struct AnalysisComputerEntry {
    std::string name;
    ComputerID computer = 0;
    std::int32_t databaseID = -1;
    std::vector<RetrievedPropertyResultPtr> results;
};

// Fills the row for its activation (or the analysis's first) and appends
// the computers whose result for the analysis or for the activation is
// relevant (each once), each with its results.
void GetAnalysisComputerList(WebReportsDataContext& context, WebReportsAnalysis& row,
                             std::vector<AnalysisComputerEntry>& entries);
// The same, the results collected by property name (a computer without a
// result for a property adds nothing for it).
using AnalysisPropertyResults = std::unordered_map<std::string, std::vector<RetrievedPropertyResultPtr>>;
void GetAnalysisPropertyResults(WebReportsDataContext& context, WebReportsAnalysis& row,
                                AnalysisPropertyResults& results);

bool IsActivationVisibleToUser(WebReportsDataContext& context, bool issuedByMaster, const std::string& issuer);
// Without a "client administrators" condition every issuer passes; an
// include condition admits the names it lists, an exclude one the others
// (byte for byte).
bool IssuerPassesClientAdministratorsFilter(const std::string& issuer, const PropertyConditions& properties);

// The rows of the wanted analyses (per database): per analysis the latest
// global activation, or the latest of each issuer, the user may see, whose
// name begins with the prefix (ASCII case ignored); a "Not Activated" row
// for a wanted analysis without such an activation whose name begins so.
void GatherAnalysisRows(WebReportsDataContext& context, const std::map<std::int32_t, VNTPatchelIDSet>& wanted,
                        const std::string& prefix, WebReportsObjectList<WebReportsAnalysis>& rows);

// "Name: ", "Sitename: ", "Database: ", "Issuer: ", "Time Issued: ",
// "Status: " and their values, escaped.
void WriteAnalysisInfoBox(WebReportsHTML& writer, WebReportsDataContext& context, const WebReportsAnalysis& row);

// The columns of the analysis lists (their cells get the table context,
// whose link parameters every link carries): 0 "Name" (a link to the
// analysis's page), 9 "Sitename", 2 "Database", 25 "Activated By" (a link
// to the operator), 26 "Time Activated", 21 "Status", all sortable.
using AnalysisTable = ColumnTable<WebReportsAnalysis, ReportTableContext>;
const AnalysisTable& AnalysisColumns();
// The six, in that order.
ReportColumnList AnalysisListColumns();

// 0 names, 2 database names, 9 site display names, 21 status texts, 25
// issuers (sort texts), 26 activation times; UnknownColumnException for
// another kind.
int CompareRowsByColumn(const WebReportsAnalysis& a, const WebReportsAnalysis& b, const RowSortContext& context,
                        const ReportColumn& column);
