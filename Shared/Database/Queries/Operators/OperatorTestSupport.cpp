#include "Database/Queries/Operators/OperatorTestSupport.h"

#include <random>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Queries/Operators/Operators.h"

void InstallOperatorLoginsForTest(TestDatabaseRole& role) {
    DatabaseConnectionSettings settings = AdministratorSettings();
    settings.Database = role.GetDatabase();
    DatabaseConnection administrator(settings);
    InstallOperatorLoginFunctions(administrator, role.GetName());
}

bool CanLogIn(const std::string& database, const std::string& login, const std::string& password) {
    DatabaseConnectionSettings settings =
        DatabaseConnectionSettings::ForDSN(EnsurePrivateDatabase().dsn, login, password);
    settings.Database = database;
    try {
        DatabaseConnection connection(settings);
        ExecuteSQLStatement(connection.GetODBCHandle(), "select 1");
        return true;
    } catch (const DatabaseConnectionError&) {
        return false;
    }
}

TestOperatorNames::~TestOperatorNames() {
    try {
        DatabaseConnection administrator(AdministratorSettings());
        for (const std::string& name : names_) {
            ODBCStatement statement(administrator.GetODBCHandle());
            ODBCParameters parameters(statement);
            parameters.Text(name);
            statement.ExecuteDirect("select pg_terminate_backend(pid) from pg_stat_activity where usename = ?");
            ODBCStatement drop(administrator.GetODBCHandle());
            ODBCParameters dropParameters(drop);
            dropParameters.Text(name);
            // The grants on other test databases (CONNECT) go with DROP OWNED.
            drop.ExecuteDirect(
                "select format('DROP OWNED BY %1$I; DROP ROLE %1$I', rolname) from pg_roles "
                "where rolname = ?");
            std::string text;
            if (drop.Fetch()) drop.GetStringData(1, text);
            drop.CloseCursor();
            if (!text.empty()) ExecuteSQLStatement(administrator.GetODBCHandle(), text);
        }
    } catch (const std::exception& failure) {
        ADD_FAILURE() << "dropping test operators: " << failure.what();
    }
}

namespace {

std::string RandomName(const std::string& prefix) {
    static std::mt19937_64 generator(std::random_device{}());
    static const char hex[] = "0123456789abcdef";
    std::string name = prefix;
    for (int i = 0; i < 10; ++i) name += hex[generator() % 16];
    return name;
}

}  // namespace

std::string TestOperatorNames::Make(const std::string& stem) {
    names_.push_back(RandomName(stem + " T"));
    return names_.back();
}

std::string TestOperatorNames::MakePlain(const std::string& stem) {
    names_.push_back(RandomName(stem + "_"));
    return names_.back();
}
