#include "AdminTool/VNTAdmin/SetupCommand.h"

#include <algorithm>
#include <fstream>
#include <regex>

#include "AdminTool/VNTAdmin/SetupDeployment.h"
#include "AdminTool/VNTAdmin/SetupFiles.h"
#include "AdminTool/VNTAdmin/SetupLogin.h"
#include "AdminTool/VNTAdmin/SetupPorts.h"
#include "AdminTool/VNTAdmin/SetupPrograms.h"
#include "AdminTool/VNTAdmin/SetupRefusals.h"
#include "AdminTool/VNTAdmin/SetupSettings.h"
#include "AdminTool/VNTAdmin/SetupValues.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Paths/InstallationRoot.h"

namespace {

// The root server starts first: the installer flow publishes the action site
// to it. The others read the deployment the installer stored.
const char kRootServerUnit[] = "VNTRootServer";
const std::vector<std::string> kOtherUnits = {"GatherService", "ReportIngest", "SiteLoader", "VNTWebReportsServer"};
constexpr int kStartSeconds = 120;

std::string WebReportsLog() { return LogDirectory() + "/VNTWebReportsServer.log"; }

// The latest set-up code the web-reports server wrote to its log, if any.
std::string LatestSetupCode() {
    std::ifstream log(WebReportsLog());
    const std::regex code("set-up code ([0-9a-f-]+)");
    std::string line, latest;
    std::smatch match;
    while (std::getline(log, line)) {
        if (std::regex_search(line, match, code)) latest = match[1];
    }
    return latest;
}

const PortChange* ChangeOf(const std::vector<PortChange>& changes, const std::string& unit) {
    const auto found =
        std::find_if(changes.begin(), changes.end(), [&](const PortChange& change) { return change.unit == unit; });
    return found == changes.end() ? nullptr : &*found;
}

// The port the settings give a unit's service; 0 for one without a port.
unsigned PortOfUnit(const std::string& unit) {
    if (unit == kRootServerUnit) return RootServerPort();
    if (unit == "VNTWebReportsServer") return WebReportsPort();
    if (unit == "GatherService") return GatherServicePort();
    return 0;
}

// Starts the units. One that runs already but not on the port the settings
// give it (this run changed the port, or an earlier run with --no-start
// did, or it listens nowhere) is restarted so that it listens there: a
// start would leave it as it is. One that does not run is started, whatever
// changed. Each line says what was done to which unit.
void StartOrRestart(const std::vector<std::string>& units, const std::vector<PortChange>& changes, std::ostream& out) {
    std::vector<std::string> started, restarted;
    for (const std::string& unit : units) {
        const unsigned port = PortOfUnit(unit);
        const bool offItsPort = ChangeOf(changes, unit) != nullptr || (port != 0 && !IsListening(port));
        (offItsPort && IsUnitActive(unit) ? restarted : started).push_back(unit);
    }
    StartUnits(started);
    RestartUnits(restarted);
    if (!started.empty()) {
        out << "Started";
        for (const std::string& unit : started) out << ' ' << unit;
        out << ".\n";
    }
    for (const std::string& unit : restarted) {
        if (const PortChange* change = ChangeOf(changes, unit))
            out << "Restarted " << unit << " for its new port " << change->after << " (it was " << change->before
                << ").\n";
        else
            out << "Restarted " << unit << ", which ran but did not listen on its port " << PortOfUnit(unit) << ".\n";
    }
}

void StartRootServer(const std::vector<PortChange>& changes, std::ostream& out) {
    StartOrRestart({kRootServerUnit}, changes, out);
    const unsigned port = RootServerPort();
    if (!WaitUntilListening(port, kStartSeconds)) {
        throw ExceptionPL(std::string(kRootServerUnit) + " does not answer on port " + std::to_string(port) +
                          " (journalctl -u " + kRootServerUnit + " says why).");
    }
}

// The root server first (a unit that runs already stays as it is, unless
// it is not on its port), then the installation unless the database holds a
// deployment; with --no-start the installation waits while no root server
// answers.
bool InstallOrWait(const SetupValues& setup, const std::vector<PortChange>& changes, std::ostream& out,
                   std::ostream& err) {
    if (setup.startUnits) StartRootServer(changes, out);
    if (IsDeploymentInstalled(setup)) {
        out << "Server database " << setup.database << ": a deployment is installed already, kept.\n";
        return true;
    }
    const unsigned port = RootServerPort();
    if (!setup.startUnits && !IsListening(port)) {
        out << "Server database " << setup.database << ": its installation waits for the root server, which does "
            << "not answer on port " << port << ": start it, then run setup again.\n";
        return false;
    }
    InstallDeployment(setup, out, err);
    return true;
}

// With --no-start nothing is restarted: a unit that runs while this run
// changed its port listens on the old one, and the run says which to
// restart (and ends with status 1). Whether any does.
bool SayWhichToRestart(const std::vector<PortChange>& changes, std::ostream& err) {
    bool any = false;
    for (const PortChange& change : changes) {
        if (!IsUnitActive(change.unit)) continue;
        err << "VNTAdmin: " << change.unit << " runs, and listens on its old port " << change.before
            << " until it starts again: restart it for the new port " << change.after << " (systemctl restart "
            << change.unit << ").\n";
        any = true;
    }
    return any;
}

void SayWhatIsNext(const SetupValues& setup, bool installed, std::ostream& out) {
    const unsigned reports = WebReportsPort();
    if (!installed) {
        out << "Not done yet: the installation of the server database (start the root server, then run the same "
               "setup command again).\n";
    }
    if (!setup.startUnits) {
        out << "The services were not started (--no-start).\n";
    } else if (!WaitUntilListening(reports, kStartSeconds)) {
        out << "The web-reports server does not answer on port " << reports
            << " yet (journalctl -u VNTWebReportsServer says why).\n";
    }
    out << "Web reports: http://" << setup.host << ":" << reports << "/";
    // Once the first administrator is made, the set-up code is of no use.
    if (installed && ReportingDatabaseHasUsers(setup)) {
        out << " (its administrators log in there; from elsewhere: ssh -L " << reports << ":127.0.0.1:" << reports
            << " root@" << setup.host << ")\n";
        return;
    }
    out << " (the first visit from this machine, "
        << "http://127.0.0.1:" << reports << "/, creates the first administrator with the latest set-up code; "
        << "from elsewhere: ssh -L " << reports << ":127.0.0.1:" << reports << " root@" << setup.host << ")\n";
    const std::string code = LatestSetupCode();
    if (!code.empty()) out << "The latest set-up code: " << code << "\n";
    out << "The set-up code, while the reporting database has no user: grep -o 'set-up code [0-9a-f-]*' "
        << WebReportsLog() << " | tail -n 1\n";
}

}  // namespace

int RunSetupCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
    // The settings an earlier run wrote are the defaults of this one: an
    // account that may not read them would take none and report false ones.
    CheckSettingsAccess();
    SetupValues setup = ReadSetupValues(line);
    for (const std::string& warning : setup.warnings) err << "VNTAdmin: warning: " << warning << ".\n";
    // Nothing is written before the options and the login are checked: a
    // run that stops here leaves no file or setting for the next run to keep.
    CheckPortOptions(setup);
    ResolveDataSource(setup, out, err);
    const CheckedPassword password = TakeCheckedPassword(setup, err);
    out << "Database login " << setup.databaseUser << ": logs in.\n";
    try {
        RefuseAnotherDatabase(setup, password.text);
        RefuseNewDeploymentOverServedSite(setup, password.text);
        RefuseAdministratorKeysInTheWay(setup, password.text);
    } catch (const SetupRefused& refusal) {
        err << "VNTAdmin: " << refusal.what() << "\n";
        return kUsageExitStatus;
    }
    SetUpDataSource(setup, out);
    SetUpToolsPassword(setup, password, out);
    SetUpServicePassword(setup, password.text, out);
    const std::vector<PortChange> changes = SetUpSettings(setup, out, err);
    SetUpReportingDatabase(setup, out, err);
    SetUpCertificates(setup, out);
    SetUpMasthead(setup, out, err);
    SetUpSiteConfiguration(setup, out, err);
    const bool installed = InstallOrWait(setup, changes, out, err);
    if (setup.startUnits && installed) StartOrRestart(kOtherUnits, changes, out);
    const bool restartsLeft = !setup.startUnits && SayWhichToRestart(changes, err);
    SayWhatIsNext(setup, installed, out);
    return restartsLeft ? 1 : 0;
}
