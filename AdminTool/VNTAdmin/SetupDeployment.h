#pragma once
// The deployment's steps of VNTAdmin setup, each checking first what is
// there: the certificates (made, or the administrator's own), the root
// certificate among the trust anchors, the masthead, the action site's
// configuration for the propagation server, the reporting database, and the
// installer flow of the server database. Each says what it did on `out`.

#include <ostream>
#include <string>
#include <vector>

#include "AdminTool/VNTAdmin/SetupValues.h"
#include "Database/Interface/ConnectionString.h"

// The database options of the tools for the setup's login (its password in
// the tools' password file).
std::vector<std::string> SetupLogin(const SetupValues& setup);

void SetUpCertificates(const SetupValues& setup, std::ostream& out);
void SetUpMasthead(const SetupValues& setup, std::ostream& out, std::ostream& err);
void SetUpSiteConfiguration(const SetupValues& setup, std::ostream& out, std::ostream& err);
void SetUpReportingDatabase(const SetupValues& setup, std::ostream& out, std::ostream& err);

// Whether the database holds a deployment (its masthead stored), through the
// login given (in any database: the server's list of databases is read in
// "postgres").
bool HoldsDeployment(const DatabaseConnectionSettings& login, const std::string& database);
// Whether the server database holds a deployment, through the tools' login.
bool IsDeploymentInstalled(const SetupValues& setup);
// Whether the web-reports server's reporting database has a user (its first
// administrator is made); false when it cannot be read.
bool ReportingDatabaseHasUsers(const SetupValues& setup);
// The installer flow (VNTAdmin install) with the setup's values and the
// first administrator's password made once in the certificates folder.
void InstallDeployment(const SetupValues& setup, std::ostream& out, std::ostream& err);
