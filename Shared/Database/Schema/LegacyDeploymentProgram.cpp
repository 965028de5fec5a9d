// vntlegacydeployment: the deployment of the old schema version 1.58 that
// the upgrade's tests build (LegacyDeployment.h), in a new database of the
// private PostgreSQL (scripts/db-env), for the tests that upgrade one as an
// administrator does, with VNTAdmin upgrade.
//
//   vntlegacydeployment DATABASE ANCHOR-FILE
//
// DATABASE is created and must not exist; its tables belong to the
// instance's superuser. The root certificate that anchors the deployment's
// mastheads is written to ANCHOR-FILE, which belongs in
// <installation root>/etc/trust-anchors/actionsite/.

#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Schema/LegacyDeployment.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: vntlegacydeployment DATABASE ANCHOR-FILE\n";
        return 2;
    }
    const std::string database = argv[1];
    try {
        EnsurePrivateDatabase();
        {
            // The name goes in as an identifier that the server quotes itself.
            DatabaseConnection server(AdministratorSettings());
            std::string create;
            {
                ODBCStatement statement(server.GetODBCHandle());
                ODBCParameters parameters(statement);
                parameters.Text(database);
                statement.ExecuteDirect("select format('CREATE DATABASE %I', ?::text)");
                ODBCColumnReader columns(statement);
                if (!columns.Fetch()) throw std::runtime_error("the server quoted no name");
                create = columns.Text();
            }
            ExecuteSQLStatement(server.GetODBCHandle(), create);
        }
        DatabaseConnectionSettings settings = AdministratorSettings();
        settings.Database = database;
        DatabaseConnection connection(settings);
        ExecuteSQLStatement(connection.GetODBCHandle(), "CREATE EXTENSION IF NOT EXISTS citext");
        CommandLinePKI pki("Legacy deployment", kLegacyActionSiteURL);
        LegacyDeployment158 deployment(pki);
        deployment.Write(connection, settings.UID, [&connection](const std::string& sql) {
            ExecuteSQLStatement(connection.GetODBCHandle(), sql);
        });
        std::filesystem::copy_file(pki.Root().certificatePath, argv[2],
                                   std::filesystem::copy_options::overwrite_existing);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "vntlegacydeployment: " << error.what() << '\n';
        return 1;
    }
}
