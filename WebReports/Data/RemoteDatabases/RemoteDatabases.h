#pragma once
// The registry list of enterprise databases the server reports over: one key
// per database under <aggregate key>\RemoteDatabases, named by the database
// name, every value REG_SZ:
//   Name                  the database name (written, not read)
//   DSNName               a data source name, or a connection text
//                         "Driver=...;Server=...;..." (told apart by a ";")
//   Username              the login (deleted when TrustedConnection)
//   Password              read from older servers' entries, never written:
//                         passwords live in password files of their own
//                         (RemoteDatabasePasswords.h)
//   TrustedConnection     "1"
//   Disable               "1" switches the database off
//   DisabledReason        why the server switched it off itself (its failed
//                         connections, a failed test of the settings
//                         pages); deleted when it is written switched on or
//                         connects again
//   ConnectionStatus      written as "-1"
//   AggregationError      read only
//   WebReportsURL         the web-reports server that reports over it
//   LastTimeCacheWritten  seconds since 1970, written by the sessions
//   Database              the PostgreSQL database that holds the data when
//                         the data source names none ("VIVazododuvo")
// The aggregate key is WebReportsConfiguration::GetAggregateIngestKeyPath.

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "Sharewell/Time/Instant.h"
#include "WebReports/Data/RemoteDatabaseEntry/RemoteDatabaseEntry.h"

// The number a running server gave the database of a name, -1 for none.
using DatabaseNumberLookup = std::function<std::int32_t(const std::string& name)>;

// An entry with the defaults of a new database of that name: the web-reports
// URL is the server's own.
RemoteDatabaseEntry MakeRemoteDatabaseEntry(const std::string& name);

// Appends one filled entry per subkey of RemoteDatabases, in the registry's
// order; the IDs come from the lookup (none: no IDs). A missing list key
// gives no entry.
void EnumerateRemoteDatabases(const DatabaseNumberLookup& numbers, std::list<RemoteDatabaseEntry>& list);
std::vector<RemoteDatabaseEntry> ReadRemoteDatabaseList(const DatabaseNumberLookup& numbers);
// Fills an entry whose name is set from its key. A key without string
// values (or one that does not open) reads as disabled.
void ReadRemoteDatabase(RemoteDatabaseEntry& entry);
// Writes an entry (creating its key first when keyExists is false); true
// when the key exists and Name, DSNName, Disable, ConnectionStatus,
// WebReportsURL and Database were written. The password is not written (a
// Password value is deleted); SaveRemoteDatabase keeps it in the database's
// password file. An entry switched on loses its DisabledReason; one switched
// off writes its reason when it has one, else keeps the one there.
bool WriteRemoteDatabase(const RemoteDatabaseEntry& entry, bool keyExists);
// Writes one value of an existing database key; ExceptionPL "Unable to set
// value data in the registry for a remote database... " when it fails.
void SetRemoteDatabaseValue(const std::string& valueName, const std::string& text, const std::string& databaseName);
void SetRemoteDatabaseNumber(const std::string& valueName, std::int32_t number, const std::string& databaseName);
// Deletes a database's key.
bool DeleteRemoteDatabase(const std::string& databaseName);
// Deletes one value of a database's key (nothing when it is absent).
void DeleteRemoteDatabaseValue(const std::string& valueName, const std::string& databaseName);

// What a page says of a switched-off database: who switched it off and why,
// what that means, and how to switch it on again (the Database Settings
// page, or the vntreg command that does it from a shell). "" for a
// database that is on.
std::string DescribeDisabledDatabase(const RemoteDatabaseEntry& entry);
// What to do with a listed database that holds no deployment yet, as the
// pages say it. A root server serves one deployment's action site, so only
// this installation's own server database (the "Database" value of
// ...\Veroridira Dezovu\Database, which its root server, filling service
// and site loader use) is set up on this server: by this installation's
// setup, run again. Any other is removed from the list (the Database
// Settings page, or the installation's vntreg delete command) or set up on
// a server of its own (the install guide's VNTAdmin setup there), which
// leaves the deployment this root server serves as it is. The programs named
// are this installation's (InstallationProgramPath).
std::string DescribeDatabaseWithoutDeployment(const RemoteDatabaseEntry& entry);

// What the settings pages save: the entry's password (not trusted, not
// empty) into its password file, or the file removed for a trusted entry,
// then the entry as WriteRemoteDatabase writes it. A password that an older
// server kept in the registry is moved into the file.
bool SaveRemoteDatabase(const RemoteDatabaseEntry& entry, bool keyExists);

// The query time-out of a database's connections: the REG_DWORD
// "QueryTimeout" (seconds, read as signed) of <reports key>\Database\<name>
// when present and not -1, else that of <reports key>\Database (absent: 0,
// no limit; -1: 30 seconds). A negative number other than -1 means no limit.
TimeInterval GetQueryTimeout(const std::string& databaseName);

// The key path of the list and of one database.
std::string RemoteDatabasesKeyPath();
