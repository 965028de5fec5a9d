#pragma once
// The checks in their groups and fixed order: the twelve of the server, the
// seven of the services (the six of installed and running services, and the
// services' database login), and the one of web reports.

#include <vector>

#include "Diagnostics/Checks/CGIDiagnosticTest.h"
#include "Diagnostics/Checks/ConnectivityTests.h"
#include "Diagnostics/Checks/DatabaseLoginTest.h"
#include "Diagnostics/Checks/DiagnosticTest.h"
#include "Diagnostics/Checks/ReportedDatabaseTest.h"
#include "Diagnostics/Checks/ServiceExistenceTest.h"
#include "Diagnostics/Checks/SystemTests.h"

// The service names the deliverables install their services under.
inline constexpr const char* kRootServerServiceChecked = "VNTRootServer";
inline constexpr const char* kAgentServiceChecked = "VNTClient";
inline constexpr const char* kReportIngestServiceChecked = "ReportIngest";
inline constexpr const char* kSiteLoaderServiceChecked = "SiteLoader";
inline constexpr const char* kGatherServiceChecked = "GatherService";
inline constexpr const char* kWebReportsServiceChecked = "VNTWebReportsServer";

struct ServerTestGroup {
    ServiceExistenceTest rootServerRunning;
    CGIDiagnosticTest clientRegister;
    CGIDiagnosticTest postResults;
    CGIDiagnosticTest gatherMirror;
    CGIDiagnosticTest gatherMirrorNew;
    CGIDiagnosticTest mirrorRequest;
    VNTGatherConnectivityTest gatherConnectivity;
    LocalHostAddressTest installerHostName;
    DomainControllerTest domainController;
    WindowsServerTest serverSystem;
    ServiceExistenceTest agentRunning;
    SQLServerTcpIpEnabledTest databaseTcpIp;

    // Reads the root server's port and the installer's host name now and
    // fills the twelve checks.
    void Configure();
    // The twelve in their order.
    std::vector<DiagnosticTest*> Tests();
    void AttachAll(TestReporter& reporter);
};

struct ServicesTestGroup {
    ServiceExistenceTest reportIngestInstalled;
    ServiceExistenceTest reportIngestRunning;
    ServiceExistenceTest siteLoaderInstalled;
    ServiceExistenceTest siteLoaderRunning;
    ServiceExistenceTest gatherServiceInstalled;
    ServiceExistenceTest gatherServiceRunning;
    DatabaseLoginTest databaseLogin;
    ReportedDatabaseTest reportedDatabase;

    // Reads nothing.
    void Configure();
    std::vector<DiagnosticTest*> Tests();
    void AttachAll(TestReporter& reporter);
};

// "VNT Web Reports Server Running"; run only when AreWebReportsInstalled.
void ConfigureWebReportsTest(ServiceExistenceTest& test);

// Whether the web-reports check runs: the settings say web reports are
// installed (IsWebReportsInstalled), or the web-reports server is there
// however it came (its unit file, or a process of this installation that
// runs it, started in the console).
bool AreWebReportsInstalled();
