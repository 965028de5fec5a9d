#include "AdminTool/VNTAdmin/SetupCommand.h"

#include <fstream>
#include <regex>

#include "AdminTool/VNTAdmin/SetupDeployment.h"
#include "AdminTool/VNTAdmin/SetupFiles.h"
#include "AdminTool/VNTAdmin/SetupLogin.h"
#include "AdminTool/VNTAdmin/SetupPorts.h"
#include "AdminTool/VNTAdmin/SetupPrograms.h"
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

void StartRootServer() {
    StartUnits({kRootServerUnit});
    const unsigned port = RootServerPort();
    if (!WaitUntilListening(port, kStartSeconds)) {
        throw ExceptionPL(std::string(kRootServerUnit) + " does not answer on port " + std::to_string(port) +
                          " (journalctl -u " + kRootServerUnit + " says why).");
    }
}

// The root server first (a unit that runs already stays as it is), then the
// installation unless the database holds a deployment; with --no-start the
// installation waits while no root server answers.
bool InstallOrWait(const SetupValues& setup, std::ostream& out, std::ostream& err) {
    if (setup.startUnits) {
        StartRootServer();
        out << "Started " << kRootServerUnit << ".\n";
    }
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

void StartTheOthers(std::ostream& out) {
    StartUnits(kOtherUnits);
    out << "Started";
    for (const std::string& unit : kOtherUnits) out << ' ' << unit;
    out << ".\n";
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
    out << "Web reports: http://" << setup.host << ":" << reports << "/ (the first visit from this machine, "
        << "http://127.0.0.1:" << reports << "/, creates the first administrator with the latest set-up code; "
        << "from elsewhere: ssh -L " << reports << ":127.0.0.1:" << reports << " root@" << setup.host << ")\n";
    const std::string code = LatestSetupCode();
    if (!code.empty()) out << "The latest set-up code: " << code << "\n";
    out << "The set-up code, while the reporting database has no user: grep -o 'set-up code [0-9a-f-]*' "
        << WebReportsLog() << " | tail -n 1\n";
}

}  // namespace

int RunSetupCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
    SetupValues setup = ReadSetupValues(line);
    // Nothing is written before the options and the login are checked: a
    // run that stops here leaves no file or setting for the next run to keep.
    CheckPortOptions(setup);
    ResolveDataSource(setup, out);
    const CheckedPassword password = TakeCheckedPassword(setup, err);
    out << "Database login " << setup.databaseUser << ": logs in.\n";
    SetUpDataSource(setup, out);
    SetUpToolsPassword(setup, password, out);
    SetUpServicePassword(setup, password.text, out);
    SetUpSettings(setup, out, err);
    SetUpReportingDatabase(setup, out, err);
    SetUpCertificates(setup, out);
    SetUpMasthead(setup, out, err);
    SetUpSiteConfiguration(setup, out, err);
    const bool installed = InstallOrWait(setup, out, err);
    if (setup.startUnits && installed) StartTheOthers(out);
    SayWhatIsNext(setup, installed, out);
    return 0;
}
