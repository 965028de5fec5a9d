/*
 * Takes a server from an empty certificates folder to an installed deployment, and the folder
 * setup.certificates is what links the steps. SetUpCertificates fills it with the chain, the site
 * key and the key's password, SetUpMasthead reads those and adds ActionSite.apxm, and
 * InstallDeployment hands all of them to the install command, so they must run in that order.
 * Steps that log in to the database name the tools' password file, which has to be written by
 * then. Work is done either by the tool's own commands in this process (RunOwnCommand) or by
 * separate programs (RunProgram).
 */
#include "AdminTool/VNTAdmin/SetupDeployment.h"

#include <sys/stat.h>

#include "AdminTool/VNTAdmin/SetupFiles.h"
#include "AdminTool/VNTAdmin/SetupPrograms.h"
#include "AdminTool/VNTAdmin/SetupSettings.h"
#include "AdminTool/VNTAdmin/VNTAdminCommand.h"
#include "AdminTool/VNTAdmin/VNTAdminOptions.h"
#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/DatabaseOptions.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/DeploymentCertificates/DeploymentCertificateFiles.h"
#include "Sharewell/DeploymentCertificates/DeploymentCertificates.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Paths/InstallationRoot.h"

namespace {

FileLocation In(const FileLocation& folder, const std::string& name) { return FileLocation(folder.str() + "/" + name); }

// Shared by the masthead and install commands, so that both work with the same chain and key. The
// key's password is passed as a file name, never as text among the arguments.
std::vector<std::string> SiteKeyOptions(const SetupValues& setup) {
    return {"--site-certificate",  In(setup.certificates, "site-chain.pem").str(),
            "--site-key",          In(setup.certificates, "site.key").str(),
            "--key-password-file", In(setup.certificates, "site-password").str()};
}

// Keeps the order of both lists, which matters because the command's name has to stay first:
// {"masthead"} joined with {"--port", "80"} gives masthead, --port, 80.
std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Runs one of the tool's own commands in this process; a failure (its
// sentence already on the error stream) stops the setup.
void RunOwnCommand(const std::string& what, const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& err) {
    const int status = RunVNTAdmin(arguments, out, err);
    if (status != 0) throw ExceptionPL(what + " failed (exit status " + std::to_string(status) + ").");
}

// Copies the file where a service reads it (mode 0644) unless one is there.
void PlaceOnce(const FileLocation& from, const FileLocation& to, const std::string& what, std::ostream& out) {
    // PathExists does not follow links, so a link whose target is gone also counts as there and is
    // kept. The contents are not compared with the source.
    if (PathExists(to)) {
        out << what << ": " << to.str() << " is there already, kept.\n";
        return;
    }
    ReplaceFileContents(to, ConstData(ReadFileToString(from)), 0644);
    out << what << ": copied to " << to.str() << ".\n";
}

// True when the first column of the first row is above zero, so a count of 3 passes as well as 1.
// An empty parameter binds nothing: the query must then have no "?" in it.
bool CountsOne(DatabaseConnection& connection, const std::string& query, const std::string& parameter) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    if (!parameter.empty()) parameters.Text(parameter);
    statement.ExecuteDirect(query);
    ODBCColumnReader columns(statement);
    return columns.Fetch() && columns.Integer() > 0;
}

}  // namespace

std::vector<std::string> SetupLogin(const SetupValues& setup) {
    return {"--dsn", setup.dataSource, "--user", setup.databaseUser, "--password-file", setup.toolsPasswordFile.str()};
}

void SetUpCertificates(const SetupValues& setup, std::ostream& out) {
    const FileLocation chain = In(setup.certificates, "site-chain.pem");
    // site-chain.pem stands for the whole set. When it is there, a missing companion stops the run
    // instead of new certificates being made around the administrator's own: a folder with the
    // chain and root.pem but no site.key throws, naming site.key.
    if (PathExists(chain)) {
        for (const char* name : {"root.pem", "site.key", "site-password"}) {
            if (!PathExists(In(setup.certificates, name))) {
                throw ExceptionPL("The certificates folder " + setup.certificates.str() +
                                  " holds site-chain.pem but no " + name +
                                  " (the files VNTAdmin certificates writes are needed).");
            }
        }
        out << "Certificates: " << setup.certificates.str() << " holds them already, used as they are.\n";
    } else {
        const DeploymentNames names = ServerDeploymentNames(setup.host, setup.organization, setup.email);
        WriteDeploymentCertificates(setup.certificates, MakeDeploymentChain(names), false);
        out << "Certificates: the deployment's root, authority and site certificate (Server:" << setup.host
            << ") with their keys made in " << setup.certificates.str()
            << "; keep the folder safe and backed up, the site key and site-password above all.\n";
    }
    // Done in both cases, so a run that stopped after making the certificates still gets its root
    // copied the next time.
    PlaceOnce(In(setup.certificates, "root.pem"),
              FileLocation(InstallationPath("etc/trust-anchors/actionsite/root.pem")),
              "Root certificate among the trust anchors", out);
}

void SetUpMasthead(const SetupValues& setup, std::ostream& out, std::ostream& err) {
    const FileLocation masthead = In(setup.certificates, "ActionSite.apxm");
    if (PathExists(masthead)) {
        out << "Masthead: " << masthead.str() << " is there already, kept.\n";
    } else {
        // The port comes from RootServerPort, as it does in SetUpSiteConfiguration, so the
        // masthead and the site's configuration name the same one.
        RunOwnCommand("Writing the masthead",
                      Joined(Joined({"masthead"}, SiteKeyOptions(setup)),
                             {"--port", std::to_string(RootServerPort()), "--output", masthead.str(), "--quiet"}),
                      out, err);
        out << "Masthead: written to " << masthead.str() << ".\n";
    }
    PlaceOnce(masthead, FileLocation(InstallationPath("PropServer/actionsite.apxm")),
              "Masthead for the propagation server", out);
}

void SetUpSiteConfiguration(const SetupValues& setup, std::ostream& out, std::ostream& err) {
    const std::string folder = InstallationPath("PropServer");
    const FileLocation config(folder + "/actionsite.config");
    // This one file decides for the whole step: while it exists, the generator is not run.
    if (PathExists(config)) {
        out << "Action site configuration: " << config.str() << " is there already, kept.\n";
        return;
    }
    const std::string server = setup.host + ":" + std::to_string(RootServerPort());
    // The program writes through its own buffers, so text still held here could otherwise appear
    // after its output.
    out.flush();
    err.flush();
    RunProgram("SiteConfigGen", {InstallationRoot(), InstallationPath("wwwrootvnt"), server,
                                 "http://" + server + "/cgi-bin/vivazododuvo/ClientRegister.exe", "-", folder});
    out << "Action site configuration: written to " << folder << ".\n";
}

void SetUpReportingDatabase(const SetupValues& setup, std::ostream& out, std::ostream& err) {
    // The line is left open and flushed before the program starts. Nothing is looked up first
    // here; an existing database is left for the program to deal with.
    out << "Reporting database " << setup.reportingDatabase << ": ";
    out.flush();
    err.flush();
    RunProgram("vntreportingdbsetup",
               Joined(SetupLogin(setup), {"--database", setup.reportingDatabase, "--create-database"}));
}

// Asks three questions, going on only after a yes: does the database exist, does it have the
// ADMINFIELDS table, is there a Masthead row. Connecting to a missing database or selecting from a
// missing table would raise an ODBC error instead of answering no. Errors such as a refused login
// are not caught here and reach the caller.
bool HoldsDeployment(const DatabaseConnectionSettings& login, const std::string& database) {
    {
        // Works on a copy, so the caller's login stays unchanged; the block closes this session
        // before the second one opens.
        DatabaseConnectionSettings server = login;
        server.Database = "postgres";
        DatabaseConnection connection(server);
        if (!CountsOne(connection, "select count(*) from pg_catalog.pg_database where datname = ?", database))
            return false;
    }
    DatabaseConnectionSettings settings = login;
    settings.Database = database;
    DatabaseConnection connection(settings);
    if (!CountsOne(connection, "select count(*) from pg_catalog.pg_tables where lower(tablename) = 'adminfields'", ""))
        return false;
    return CountsOne(connection, "select count(*) from ADMINFIELDS where FieldName = ?", "Masthead");
}

bool IsDeploymentInstalled(const SetupValues& setup) {
    // The login is put through the same option parsing as a command line, so this check connects
    // as the tools do.
    const CommandLine line(SetupLogin(setup), {.values = DatabaseOptions::kValueOptions});
    const DatabaseOptions options(line);
    return HoldsDeployment(options.Settings("postgres", "VNTAdmin"), setup.database);
}

bool ReportingDatabaseHasUsers(const SetupValues& setup) {
    const CommandLine line(SetupLogin(setup), {.values = DatabaseOptions::kValueOptions});
    const DatabaseOptions options(line);
    // Only the connection and the query are covered: a failure while the options are read above
    // still reaches the caller.
    try {
        DatabaseConnection connection(options.Settings(setup.reportingDatabase, "VNTAdmin"));
        return CountsOne(connection, "select count(*) from USERS", "");
    } catch (const ODBCException&) {
        // No reporting database or no users' table yet: no user either.
        return false;
    }
}

void InstallDeployment(const SetupValues& setup, std::ostream& out, std::ostream& err) {
    // Kept from run to run, so a repeated installation passes the same password as the first
    // attempt did.
    const FileLocation password = In(setup.certificates, "admin-password");
    // The first administrator's key password, random as the site key's.
    if (WriteSecretFileOnce(password, NewPasswordFileText())) {
        out << "First administrator's key password: written to " << password.str() << ".\n";
    }
    // Whether a deployment exists already is not asked here; IsDeploymentInstalled answers that
    // for the caller.
    RunOwnCommand(
        "The installation",
        Joined(Joined(Joined({"install"}, SetupLogin(setup)),
                      {"--database", setup.database, "--masthead", In(setup.certificates, "ActionSite.apxm").str()}),
               Joined(SiteKeyOptions(setup),
                      {"--first-administrator", setup.firstAdministrator, "--first-administrator-email", setup.email,
                       "--first-administrator-password-file", password.str(), "--first-administrator-keys",
                       setup.administratorKeys.str()})),
        out, err);
}
