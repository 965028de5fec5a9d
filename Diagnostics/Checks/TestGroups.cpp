#include "Diagnostics/Checks/TestGroups.h"

#include <string>

#include "Diagnostics/Checks/InstallationSettings.h"
#include "Diagnostics/Checks/ServiceState.h"

namespace {

constexpr bool kFailure = true;
constexpr bool kWarning = false;

}  // namespace

void ServerTestGroup::Configure() {
    const std::string base = "http://127.0.0.1:" + GetServerPort();
    const std::string host = GetInstallerHostName();
    rootServerRunning = ServiceExistenceTest("VNT Root Server Running", kRootServerServiceChecked,
                                             ServiceExistenceTest::MustRun, "no_webserver", kFailure);
    clientRegister = CGIDiagnosticTest("Client Register Plugin",
                                       base + "/cgi-bin/vivazododuvo/clientregister.exe?RequestType=version",
                                       "client_register_failed", kFailure);
    postResults = CGIDiagnosticTest("Post Results Plugin", base + "/cgi-bin/vivazododuvo/PostResults.exe",
                                    "postresults_failed", kFailure);
    gatherMirror =
        CGIDiagnosticTest("VNTGatherMirror Plugin", base + "/cgi-bin/vivazododuvo/VNTGatherMirror.exe/-version",
                          "vntgathermirror_failed", kFailure);
    gatherMirrorNew =
        CGIDiagnosticTest("VNTGatherMirrorNew Plugin", base + "/cgi-bin/vivazododuvo/VNTGatherMirrorNew.exe",
                          "vntgathermirrornew_failed", kFailure);
    mirrorRequest = CGIDiagnosticTest("VNTMirrorRequest Plugin", base + "/cgi-bin/vivazododuvo/VNTMirrorRequest.exe",
                                      "vntmirrorrequest_failed", kFailure);
    gatherConnectivity = VNTGatherConnectivityTest(
        "Verifying that the VNTGather service can reach the Internet (This might not pass immediately after a fresh "
        "install).",
        "vntgather_connectivity_failure", kFailure);
    installerHostName = LocalHostAddressTest("Verifying that " + host + " refers to this machine", host,
                                             "hostname_not_localhost", kFailure);
    domainController =
        DomainControllerTest("Checking that this machine is not a domain controller", "is_domain_controller", kFailure);
    serverSystem = WindowsServerTest(
        "Checking that this machine is running Windows Server 2000, Windows Server 2003, or Windows Server "
        "\"Longhorn\"",
        "not_running_win2kserver", kWarning);
    agentRunning = ServiceExistenceTest("Checking that this machine is running the VNT Client", kAgentServiceChecked,
                                        ServiceExistenceTest::MustRun, "no_client", kWarning);
    databaseTcpIp =
        SQLServerTcpIpEnabledTest("Checking that TCP/IP is enabled on SQL server", "sql_tcpip_not_enabled", kWarning);
}

std::vector<DiagnosticTest*> ServerTestGroup::Tests() {
    return {&rootServerRunning, &clientRegister, &postResults,        &gatherMirror,
            &gatherMirrorNew,   &mirrorRequest,  &gatherConnectivity, &installerHostName,
            &domainController,  &serverSystem,   &agentRunning,       &databaseTcpIp};
}

void ServerTestGroup::AttachAll(TestReporter& reporter) {
    for (DiagnosticTest* test : Tests()) reporter.Attach(test);
}

void ServicesTestGroup::Configure() {
    using Mode = ServiceExistenceTest::Mode;
    reportIngestInstalled = ServiceExistenceTest("ReportIngest Service Installed", kReportIngestServiceChecked,
                                                 Mode::MustExist, "reportingest_no_install", kFailure);
    reportIngestRunning = ServiceExistenceTest("ReportIngest Service Running", kReportIngestServiceChecked,
                                               Mode::MustRun, "reportingest_no_run", kFailure);
    siteLoaderInstalled = ServiceExistenceTest("SiteLoader Service Installed", kSiteLoaderServiceChecked,
                                               Mode::MustExist, "siteloader_no_install", kFailure);
    siteLoaderRunning = ServiceExistenceTest("SiteLoader Service Running", kSiteLoaderServiceChecked, Mode::MustRun,
                                             "siteloader_no_run", kFailure);
    gatherServiceInstalled = ServiceExistenceTest("Mirror Gather Service Installed", kGatherServiceChecked,
                                                  Mode::MustExist, "mirrorservice_no_install", kFailure);
    gatherServiceRunning = ServiceExistenceTest("Mirror Gather Service Running", kGatherServiceChecked, Mode::MustRun,
                                                "mirrorservice_no_run", kFailure);
    databaseLogin = DatabaseLoginTest("Services Log Into Their Databases", "services_database_login", kFailure);
    reportedDatabase =
        ReportedDatabaseTest("Web Reports Report Over The Server Database", "webreports_database_disabled", kFailure);
}

std::vector<DiagnosticTest*> ServicesTestGroup::Tests() {
    return {&reportIngestInstalled,  &reportIngestRunning,  &siteLoaderInstalled, &siteLoaderRunning,
            &gatherServiceInstalled, &gatherServiceRunning, &databaseLogin,       &reportedDatabase};
}

void ServicesTestGroup::AttachAll(TestReporter& reporter) {
    for (DiagnosticTest* test : Tests()) reporter.Attach(test);
}

void ConfigureWebReportsTest(ServiceExistenceTest& test) {
    test = ServiceExistenceTest("VNT Web Reports Server Running", kWebReportsServiceChecked,
                                ServiceExistenceTest::MustRun, "vntreports_execute_web", kFailure);
}

bool AreWebReportsInstalled() { return IsWebReportsInstalled() || IsServicePresent(kWebReportsServiceChecked); }
