#pragma once
// What VNTAdmin setup needs to know about the server it sets up: each value
// from its option, else asked at the terminal (standard input one) with its
// default, else its default; a value without a default and without a
// terminal is a usage error that names its option.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/Files/FileLocation.h"

struct SetupValues {
    std::string host;                // the name agents and browsers reach this server by
    std::string dataSource;          // the ODBC data source every program connects through
    bool dataSourceGiven = false;    // --dsn: an existing one, not written by setup
    bool dataSourceDefined = false;  // given or defined already: its server and port are taken from it
    std::string databaseHost;        // the database server (written into the data source)
    std::string databasePort;
    bool databaseHostGiven = false;  // --db-host, --db-port named them
    bool databasePortGiven = false;
    std::string databaseUser;
    std::string database;
    std::string reportingDatabase;
    bool reportingDatabaseGiven = false;  // --reporting-database named it
    std::string email;
    std::string organization;
    std::string firstAdministrator;
    FileLocation certificates;         // the deployment's certificates, keys, masthead, administrator's password
    FileLocation administratorKeys;    // the first administrator's key and certificate
    FileLocation toolsPasswordFile;    // the database password for the tools, readable by its owner only
    bool passwordFileGiven = false;    // --db-password-file named it (setup never writes it)
    std::string serviceAccount;        // the services' account, owner of their password file
    FileLocation servicePasswordFile;  // the services' PostgreSQL password file (the account's ~/.pgpass)
    std::optional<unsigned> rootPort;
    std::optional<unsigned> reportsPort;
    std::optional<unsigned> gatherPort;
    unsigned refreshSeconds = 60;  // how often the web-reports server reads the databases again
    bool startUnits = true;
    // What the run says before it starts: a value given that an earlier run
    // set otherwise and this run keeps (the host name).
    std::vector<std::string> warnings;
};

SetupValues ReadSetupValues(const CommandLine& line);

// The machine's fully qualified name (its host name when the resolver knows
// no other).
std::string FullyQualifiedHostName();
