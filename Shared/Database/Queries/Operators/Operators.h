#pragma once
// Operators and their database logins. An operator is a USERINFO row and a
// login role of the same name (OperatorLogins.sql); the administration tool
// creates, changes and deletes both together. Every write of an operator's
// row carries a signed user record (SCRAMVerifier.h: BuildSignedUserInfoText)
// naming the operator, the login's password verifier, the row's next version
// and its deleted flag, so that servers receiving the row by replication can
// check who wrote it and give the operator the same login.

#include <functional>
#include <optional>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Queries/Computers/UserInfo.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/Trust/ManyVersion.h"

// "The user " + name + " cannot login until an account is set up."
class NoUserTableEntry : public ExceptionPL {
public:
    explicit NoUserTableEntry(const std::string& userName);
};
// "Password could not be found in the database for user: " + name
class PasswordNotFound : public ExceptionPL {
public:
    explicit PasswordNotFound(const std::string& userName);
};

// Signs the text of a user record as an S/MIME message with the signer's
// certificate and key (and any further certificate the signer chose); the
// administration tool supplies it.
using UserRecordSigner = std::function<std::string(const std::string& text)>;

// Installs the login functions of OperatorLogins.sql into the connection's
// current schema. Run as a superuser (the functions run with their owner's
// rights); the login named, when given, may then call them.
void InstallOperatorLoginFunctions(DatabaseConnection& connection, const std::optional<std::string>& grantee);

// Version vectors: "select fn_IncrementManyVersion( ? )" (no row: zero), and
// the operator row's stored vector (no row: zero).
ManyVersion IncrementManyVersion(DatabaseConnection& connection, const ManyVersion& version);
ManyVersion GetOperatorManyVersion(DatabaseConnection& connection, const std::string& userName);
// The vector the next write of the row gets.
ManyVersion NextOperatorManyVersion(DatabaseConnection& connection, const std::string& userName);

// Makes the login (its verifier from the password) and writes the row with a
// signed record. With a publisher certificate, its SHA-1 hash is the row's
// and both it and the signer's certificate are recorded. The login is made
// before the row; a failing row write leaves it.
void CreateOperator(DatabaseConnection& connection, const std::string& userName, const std::string& password,
                    bool isMaster, std::int32_t unmanagedAssetPrivilege, X509* signerCertificate,
                    const UserRecordSigner& sign, X509* publisherCertificate = nullptr);
// Marks the row deleted with a signed record without password, then drops the
// login (failures there are not reported).
void DeleteOperator(DatabaseConnection& connection, const std::string& userName, const UserRecordSigner& sign);
// Signs the login's current verifier again into the row
// ("{call update_userinfo_password( ?, ? )}"); PasswordNotFound without one.
void ResignOperatorPassword(DatabaseConnection& connection, const std::string& userName, const UserRecordSigner& sign);
// Every row deleted, as made here, no record.
void MarkAllOperatorsDeleted(DatabaseConnection& connection);

// The live row; NothingReturnedFromQuery without one.
UserInfo GetUserInfo(DatabaseConnection& connection, const std::string& userName);
// GetUserInfo (NoUserTableEntry without a live row), then LastLoginTime = now.
void RecordOperatorLogin(DatabaseConnection& connection, const std::string& userName);
// False when there is no row (deleted rows count); else true with isMaster set.
bool GetOperatorIsMaster(DatabaseConnection& connection, const std::string& userName, bool& isMaster);
void SetUnmanagedAssetPrivilege(DatabaseConnection& connection, const std::string& userName, std::uint8_t privilege);
// "Show None", "Show All", "By Scan Point", "" for other values.
const char* UnmanagedAssetPrivilegeName(std::int32_t privilege);
// Deleted rows for the names of the admin fields "HistoricalMasterOperators"
// and "HistoricalNMOs" ("|"-separated) that are not live operators.
void ImportHistoricalOperators(DatabaseConnection& connection);

// Logins (the functions of OperatorLogins.sql).
void CreateSQLLogin(DatabaseConnection& connection, const std::string& loginName, const std::string& verifier);
// Every failure is ignored, as the login may be gone already.
void DropSQLLogin(DatabaseConnection& connection, const std::string& loginName);
// The login's verifier; PasswordNotFound when it has none here.
std::string GetSQLLoginPasswordHash(DatabaseConnection& connection, const std::string& loginName);
bool IsSQLLoginPasswordEmpty(DatabaseConnection& connection, const std::string& loginName);
// Sets the password of the administrator's own login (the one connected).
void SetSAPassword(DatabaseConnection& connection, const std::string& newPassword);
// Whether the login has a session on the server; NothingReturnedFromQuery never
// (the query always gives a row).
bool IsLoginConnected(DatabaseConnection& connection, const std::string& loginName);
