#include "AdminTool/VNTAdmin/RelayCommand.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "AdminTool/VNTAdmin/SetupFiles.h"
#include "AdminTool/VNTAdmin/SetupPrograms.h"
#include "AdminTool/VNTAdmin/SetupRefusals.h"
#include "AdminTool/VNTAdmin/SetupSettings.h"
#include "AdminTool/VNTAdmin/SetupValues.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Sharewell/Trust/MastheadSignaturePolicy.h"

namespace {

const std::string kRelayProduct = "Software\\Vantrel\\Veroridira Dezovu";
const std::string kRelayClient = "Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client";
// A relay keeps no database: the services that need one would only fail.
const std::vector<std::string> kDatabaseUnits = {"ReportIngest", "SiteLoader", "VNTWebReportsServer"};
const std::vector<std::string> kRelayUnits = {"VNTRootServer", "GatherService"};
constexpr int kRelayStartSeconds = 120;
// The root server's first registration with its parent, and a failed one's
// line: the exchange waits up to a minute for a parent that does not answer.
constexpr int kRegistrationSeconds = 75;

struct RelayValues {
    std::string parent;  // "http://host:port", no path
    FileLocation masthead;
    std::optional<FileLocation> rootCertificate;
    std::string host;
    std::optional<unsigned> rootPort;
    bool start = true;
};

// The parent's address: "http://" or "https://", a host, an optional port
// and nothing but a "/" after them.
std::string ParentAddress(const std::string& given) {
    const std::size_t scheme = given.find("://");
    const std::string name = scheme == std::string::npos ? "" : given.substr(0, scheme);
    std::string rest = scheme == std::string::npos ? "" : given.substr(scheme + 3);
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    if ((name != "http" && name != "https") || rest.empty() || rest.find_first_of("/?#@ ") != std::string::npos ||
        rest.front() == ':') {
        throw UsageError("--parent: \"" + given +
                         "\" is not the parent's address (http://HOST:PORT, the root server or relay above this one)");
    }
    return name + "://" + rest;
}

RelayValues ReadRelayValues(const CommandLine& line) {
    RelayValues values;
    const auto parent = line.Get("--parent");
    if (!parent) throw UsageError("--parent is needed: the address of the root server or relay above this one");
    values.parent = ParentAddress(*parent);
    const auto masthead = line.Get("--masthead");
    if (!masthead) throw UsageError("--masthead is needed: the deployment's masthead (ActionSite.apxm)");
    values.masthead = FileLocation(*masthead);
    if (const auto certificate = line.Get("--root-certificate")) values.rootCertificate = FileLocation(*certificate);
    const std::string earlier = ProductSetting("Installer", "Hostname");
    values.host = line.Get("--host").value_or(earlier.empty() ? FullyQualifiedHostName() : earlier);
    if (values.host.empty() || values.host.find_first_of("/:@ ") != std::string::npos)
        throw UsageError("--host: \"" + values.host + "\" is not a host name");
    values.rootPort = line.Number<unsigned>("--root-port", 1, 65535);
    values.start = !line.Has("--no-start");
    return values;
}

// The masthead, verified under the installation's trust anchors and the
// root certificate given: SetupRefused (nothing written) when it is none.
ActionSiteMastheadItem VerifiedMasthead(const RelayValues& relay) {
    MastheadTrustAnchors anchors;
    anchors.LoadFolder(FileLocation(MastheadTrustAnchors::GetDefaultFolder()));
    if (relay.rootCertificate) {
        const AutoX509 root = ExplainFailure("cannot read the root certificate " + relay.rootCertificate->str(),
                                             [&] { return ReadX509File(*relay.rootCertificate); });
        anchors.AddAnchor(MastheadKindActionSite, root.Get());
    }
    ActionSiteMastheadItem masthead;
    try {
        masthead.Load(relay.masthead, ActionSiteMastheadItem::kActionSiteOptions, anchors);
    } catch (...) {
        throw SetupRefused(
            "The masthead " + relay.masthead.str() + " is no action-site masthead this relay can trust (" +
            DescribeFailureForPeople() +
            "): give the deployment's masthead and, with --root-certificate, its root "
            "certificate (ActionSite.apxm and root.pem of the parent's certificates folder). Nothing was written.");
    }
    return masthead;
}

std::string PropagationFolder() {
    const std::string set = ProductSetting("PropServer", "ConfigDirectoryPath");
    return set.empty() ? InstallationPath("PropServerData/Config") : set;
}

// A file written whole unless it holds those bytes already; what happened,
// as a line.
void PlaceFile(const FileLocation& target, const std::string& bytes, const std::string& what, std::ostream& out) {
    if (PathExists(target) && ReadFileToString(target) == bytes) {
        out << what << " " << target.str() << ": already there.\n";
        return;
    }
    std::filesystem::create_directories(target.GetDirectory().GetSystemPath());
    ReplaceFileContents(target, ConstData(bytes), 0644);
    out << what << " " << target.str() << ": written.\n";
}

FileLocation AnchorFile(const FileLocation& rootCertificate) {
    return FileLocation(MastheadTrustAnchors::GetDefaultFolder() + "/actionsite/" + rootCertificate.GetLeafName());
}

FileLocation RelayMastheadFile() { return FileLocation(PropagationFolder() + "/actionsite.apxm"); }

// SetupRefused, before anything is written, when the trust anchors hold
// another certificate under the root certificate's name, or the masthead
// file there is another action site's (a relay serves one deployment).
void RefuseFilesInTheWay(const RelayValues& relay, const ActionSiteMastheadItem& masthead) {
    if (relay.rootCertificate) {
        const FileLocation anchor = AnchorFile(*relay.rootCertificate);
        if (PathExists(anchor) && ReadFileToString(anchor) != ReadFileToString(*relay.rootCertificate)) {
            throw SetupRefused("The trust anchors hold another " + anchor.str() + " than " +
                               relay.rootCertificate->str() +
                               ": give the deployment's root certificate under a name of its own. Nothing was "
                               "written.");
        }
    }
    const FileLocation target = RelayMastheadFile();
    if (!PathExists(target)) return;
    ActionSiteMastheadItem present;
    try {
        present.Load(target, ActionSiteMastheadItem::kActionSiteOptions);
    } catch (...) {
        return;  // one that does not verify is no deployment's: replaced
    }
    if (present.GetGatherURL() != masthead.GetGatherURL()) {
        throw SetupRefused("This server serves the action site " + present.GetGatherURL() + " (" + target.str() +
                           "), not " + masthead.GetGatherURL() +
                           ": a relay serves one deployment. Nothing was "
                           "written.");
    }
}

// Every setting that makes this root server a relay below the parent.
void WriteRelaySettings(const RelayValues& relay, std::ostream& out, std::ostream& err) {
    const std::string base = relay.parent + "/cgi-bin/vivazododuvo/";
    const char* parent = "--parent";
    WriteMachineSetting(kRelayClient + "\\_VNTGather_Comm_ParentRelayURL", "value", base + "VNTGatherMirror.exe",
                        parent, out, err);
    WriteMachineSetting(kRelayClient + "\\_VNTRelay_PostResults_ParentRelayURL", "value", base + "PostResults.exe",
                        parent, out, err);
    WriteMachineSetting(kRelayClient + "\\_Veroridira Dezovu_ClientRegister_ParentRelayURL", "value",
                        base + "ClientRegister.exe", parent, out, err);
    // The upload manager passes the agents' uploads on to this host's
    // PostFile; without it the uploads stay here.
    WriteMachineSetting(kRelayClient + "\\_VNTRelay_UploadManager_ParentRelayHost", "value", relay.parent, parent, out,
                        err);
    if (relay.rootPort) {
        const std::string port = std::to_string(*relay.rootPort);
        WriteMachineSetting(kRelayClient + "\\_VNTRelay_HTTPServer_PortNumber", "value", port, "--root-port", out, err);
        WriteMachineSetting(kRelayClient + "\\_Veroridira Dezovu_ClientRegister_UDPMessagePort", "value", port,
                            "--root-port", out, err);
        WriteMachineSetting(kRelayProduct, "Port", port, "--root-port", out, err);
    }
    WriteMachineSetting(kRelayProduct + "\\Installer", "Hostname", relay.host, nullptr, out, err);
    WriteMachineSetting(kRelayProduct + "\\GatherService", "HttpContentLocation",
                        "http://" + relay.host + ":" + std::to_string(RootServerPort()) + "/vnmirror/vnsites",
                        relay.rootPort ? "--root-port" : nullptr, out, err);
}

std::string RootServerLog() {
    return ResolveLogFilePath(ConfigurationString(2, "VNTRelay", "HTTPServer", "LogFilePath", "logfile.txt").GetText());
}

std::uint64_t FileSize(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return file ? static_cast<std::uint64_t>(file.tellg()) : 0;
}

// The first line after `from` of the root server's log that tells how its
// registration with the parent went; empty when none came in time.
std::string RegistrationLine(const std::string& log, std::uint64_t from) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRegistrationSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream file(log, std::ios::binary);
        file.seekg(static_cast<std::streamoff>(from));
        std::string line;
        while (std::getline(file, line)) {
            if (line.find("as its child relay") != std::string::npos) return line;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return {};
}

// Starts the relay's units and waits for its registration; whether it
// registered.
bool StartRelay(std::ostream& out, std::ostream& err) {
    DisableUnits(kDatabaseUnits);
    out << "Disabled";
    for (const std::string& unit : kDatabaseUnits) out << ' ' << unit;
    out << " (a relay has no database).\n";
    const std::string log = RootServerLog();
    const std::uint64_t from = FileSize(log);
    RestartUnits(kRelayUnits);
    const unsigned port = RootServerPort();
    if (!WaitUntilListening(port, kRelayStartSeconds)) {
        throw ExceptionPL("VNTRootServer does not answer on port " + std::to_string(port) +
                          " (journalctl -u VNTRootServer says why).");
    }
    out << "Started";
    for (const std::string& unit : kRelayUnits) out << ' ' << unit;
    out << ".\n";
    const std::string line = RegistrationLine(log, from);
    if (line.find("could not register") != std::string::npos || line.empty()) {
        err << "VNTAdmin: the root server has not registered with its parent yet"
            << (line.empty() ? " (nothing in " + log + ")" : ": " + line.substr(line.find("ClientRegister: ")))
            << "; it tries again every minute.\n";
        return false;
    }
    out << line.substr(line.find("ClientRegister: ")) << "\n";
    return true;
}

}  // namespace

int RunRelayCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
    CheckSettingsAccess();
    const RelayValues relay = ReadRelayValues(line);
    ActionSiteMastheadItem masthead;
    try {
        masthead = VerifiedMasthead(relay);
        RefuseFilesInTheWay(relay, masthead);
    } catch (const SetupRefused& refusal) {
        err << "VNTAdmin: " << refusal.what() << "\n";
        return 2;
    }
    out << "Masthead " << relay.masthead.str() << ": the action site " << masthead.GetGatherURL() << ".\n";
    if (relay.rootCertificate)
        PlaceFile(AnchorFile(*relay.rootCertificate), ReadFileToString(*relay.rootCertificate), "Root certificate",
                  out);
    PlaceFile(RelayMastheadFile(), masthead.GetText(), "Masthead", out);
    WriteRelaySettings(relay, out, err);
    const unsigned port = RootServerPort();
    out << "The parent " << relay.parent << " passes its notifications on to this relay at its PingRequestPort "
        << "(unless set, its UDPMessagePort, 52311)"
        << (port == 52311 ? ": this relay listens on 52311.\n"
                          : ", and this relay listens on " + std::to_string(port) +
                                ": set the parent's _Veroridira Dezovu_ClientRegister_PingRequestPort to " +
                                std::to_string(port) + ".\n");
    if (!relay.start) {
        out << "The services were not started (--no-start): the root server registers with its parent once it "
               "starts.\n";
        return 0;
    }
    return StartRelay(out, err) ? 0 : 1;
}
