#pragma once
// The rows the data context's page computations fill for the report pages:
// an action with the counts of its results by status, a computer with its
// last report time, a Patchel's result on one computer, and an analysis
// activation as the analysis pages list it.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/Time/ZonedTime.h"
#include "WebReports/Data/StoreWalks/RetrievedPropertySelector.h"

class Action;
class ActionResult;
class WebReportsDataContext;

struct WebReportsActionWithStatus {
    const Action* action = nullptr;
    std::int32_t databaseID = -1;
    WebReportsDataContext* context = nullptr;
    // The source type and the state, found once per row by the action
    // pages (WebReports/Pages/ActionReports/ActionRows.h).
    mutable std::int32_t sourceType = 0;
    mutable bool sourceTypeKnown = false;
    mutable std::int32_t state = 0;
    mutable bool stateKnown = false;
    // The visible results by status text, and their total.
    std::unordered_map<std::string, std::int32_t> statusCounts = std::unordered_map<std::string, std::int32_t>(100);
    std::int32_t total = 0;
};
using ActionSummaryReceiver = std::function<void(const WebReportsActionWithStatus&)>;

// The status name of one computer's result of an action, as the report
// pages show it: the result's display status under the action's retry
// limit, named by the store's table with 0 always "Fixed".
std::string GetActionResultStatusText(const ActionResult& result, const Action& action);

// One row of the computer tables: the computer, its last report time (zero
// when it never reported) and the text of the table's extra column; the
// Patchel computer lists set it from a time (when the Patchel became
// relevant or stopped being so).
struct WebReportsComputerWithTime {
    WebReportsComputerWithTime() = default;
    WebReportsComputerWithTime(std::string computerName, ComputerID computerID, std::int32_t database)
        : name(std::move(computerName)), computer(computerID), databaseID(database) {}

    // A time other than the default ZonedTime becomes the extra time, and its
    // text at the server's local offset ("%04i-%02i-%02i %02i:%02i:%02i") the
    // extra text; the default changes nothing.
    void SetExtraTime(const ZonedTime& time);

    std::string name;
    ComputerID computer = 0;
    std::int32_t databaseID = -1;
    Instant lastReportTime;  // zero when unknown
    std::string extraText;
    ZonedTime extraTime;
};
using ComputerRowReceiver = std::function<void(const WebReportsComputerWithTime&)>;

// A computer row with the four fields of the Patchel's result on it.
struct PatchelComputerPair {
    WebReportsComputerWithTime computer;
    bool relevant = false;
    std::int32_t firstBecameRelevant = 0;
    std::int32_t lastBecameRelevant = 0;
    std::int32_t lastBecameNonrelevant = 0;
};
using PatchelComputerPairs = std::unordered_map<VNTPatchelID, std::vector<PatchelComputerPair>>;

enum class ActivationStatus : std::int32_t {
    NotActivated = 0,
    ActivatedGlobally = 1,
    ActivatedLocally = 2,
    Deleted = 3
};

// One analysis as the analysis pages show it (WebReports/Pages/AnalysisReports):
// where it is (its site as the identifier names it, the site's display name,
// its number, its database), the activation shown (-1: the analysis's first
// in the database) with its issuer, time and status, and the properties of
// the analysis the database holds, in the analysis's order.
struct WebReportsAnalysis {
    std::string siteName;
    std::string siteDisplayName;
    std::uint32_t analysisID = 0;
    std::int32_t databaseID = -1;
    std::string name;
    std::string issuer;
    bool hasIssueTime = false;
    ZonedTime issueTime;
    ActivationStatus status = ActivationStatus::NotActivated;
    bool global = false;
    std::int32_t activationNumber = -1;
    std::vector<RetrievedPropertySelector> properties;
};
// The rows the analysis pages show, per analysis.
using ActivationRows = std::map<VNTPatchelID, std::vector<WebReportsAnalysis>>;
