#pragma once
// Operators in tests on the private instance: the login functions installed
// by the instance's superuser into a test role's database (and granted to that
// role), operator names of their own, and their login roles dropped again
// (roles belong to the whole instance, not to a database).

#include <string>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"

// Installs OperatorLogins.sql as the superuser into the role's database and
// lets the role call the functions.
void InstallOperatorLoginsForTest(TestDatabaseRole& role);

// Whether the login can open a session in the database with the password.
bool CanLogIn(const std::string& database, const std::string& login, const std::string& password);

class TestOperatorNames {
public:
    TestOperatorNames() = default;
    TestOperatorNames(const TestOperatorNames&) = delete;
    TestOperatorNames& operator=(const TestOperatorNames&) = delete;
    // Drops every login role of the names made, as the superuser.
    ~TestOperatorNames();

    // A new name, mixed case and with a blank, that no other test uses.
    std::string Make(const std::string& stem = "Op");
    // The same of letters, digits and "_" only: the names the administration
    // tool lets a person choose.
    std::string MakePlain(const std::string& stem = "op");

private:
    std::vector<std::string> names_;
};
