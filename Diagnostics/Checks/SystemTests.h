#pragma once
// The checks of the machine itself: not a domain controller, a server
// system, and a database server that accepts TCP/IP.
//
// Their questions come from the platform the tool was first written for; here
// each asks its platform's form of the question and keeps the result codes
// and sentences:
// - the product-options key (the settings store) names the product type,
//   "LanmanNT" for a domain controller; where the settings store has no such
//   key, the machine is a domain controller when Samba's configuration makes
//   it one (MachineRoles.h), and a configuration that cannot be read is a
//   value that could not be read;
// - a server system is Linux (uname) with an os-release file naming a
//   system and version the suite supports (MachineRoles.h); uname failing
//   or no readable os-release is a version that could not be asked for;
// - the database server's TCP/IP: the SQL Server network-library keys when
//   the settings store has them, else the PostgreSQL server of the
//   installation's data source (the "DSN" of the database settings, its
//   Servername and Port in the ODBC data-source settings) accepts a TCP
//   connection.

#include <cstdint>
#include <string>

#include "Diagnostics/Checks/DiagnosticTest.h"

inline constexpr const char* kProductOptionsKeyPath = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
inline constexpr const char* kDatabaseSettingsKeyPath = "Software\\Vantrel\\Veroridira Dezovu\\Database";

class DomainControllerTest : public DiagnosticTest {
public:
    enum Result : std::int32_t {
        Passed = 0,
        KeyNotOpened = 1,
        ValueMissing = 2,
        ValueNotRead = 3,
        IsDomainController = 4
    };

    DomainControllerTest() = default;
    DomainControllerTest(std::string title, std::string testId, bool failureSeverity);

    std::int32_t Run() override;
    std::string ResultText(std::int32_t code) const override;
};

class WindowsServerTest : public DiagnosticTest {
public:
    enum Result : std::int32_t { Passed = 0, VersionNotRead = 1, NotAServer = 2 };

    WindowsServerTest() = default;
    WindowsServerTest(std::string title, std::string testId, bool failureSeverity);

    std::int32_t Run() override;
    std::string ResultText(std::int32_t code) const override;
};

class SQLServerTcpIpEnabledTest : public DiagnosticTest {
public:
    enum Result : std::int32_t { Passed = 0, NotEnabled = 1, NotDetermined = 2 };

    SQLServerTcpIpEnabledTest() = default;
    SQLServerTcpIpEnabledTest(std::string title, std::string testId, bool failureSeverity);

    std::int32_t Run() override;
    std::string ResultText(std::int32_t code) const override;
};
