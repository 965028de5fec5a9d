#include "Database/Queries/Operators/Operators.h"

#include <set>
#include <sstream>

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Queries/Operators/SCRAMVerifier.h"
#include "Database/Queries/Sites/Certificates.h"
#include "Database/RowVersion/RowVersionColumns.h"
#include "Database/RowVersion/SQLScript.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Sharewell/OpenSSL/Certificates.h"

#include "Database/Queries/Operators/OperatorLoginsScript.h"

namespace {

// Rows made for operators who never logged in carry this time.
constexpr TIMESTAMP_STRUCT kNeverLoggedIn = {1970, 1, 1, 0, 0, 1, 0};

std::string EncodeVersion(const ManyVersion& version) {
    unsigned char buffer[kManyVersionColumnBytes];
    SQLLEN length = 0;
    const auto& components = version.GetComponents();
    EncodeManyVersionColumn(components.data(), components.data() + components.size(), buffer, length);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

ManyVersion DecodeVersion(const std::string& bytes) {
    std::uint32_t components[kManyVersionColumnComponents];
    DecodeManyVersionColumn(components, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return ManyVersion(components, components + kManyVersionColumnComponents);
}

std::string QuoteIdentifier(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) throw ExceptionPL("Invalid database name.");
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

// The operator's name as the columns hold it: its first 32 bytes.
std::string_view ColumnName(const std::string& userName) { return std::string_view(userName).substr(0, 32); }

void WriteOperatorRow(DatabaseConnection& connection, const std::string& userName, bool isMaster,
                      std::int32_t privilege, const std::string& signedRecord, X509* publisherCertificate) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(ColumnName(userName), 32);
    parameters.SmallInteger(static_cast<std::int16_t>(isMaster ? 1 : 0));
    parameters.Timestamp(kNeverLoggedIn);
    parameters.SmallInteger(static_cast<std::int16_t>(privilege));
    parameters.LongText(std::string_view(signedRecord));
    if (publisherCertificate != nullptr) {
        const HashValue hash = GetCertificateSHA1Hash(publisherCertificate);
        parameters.Bytes(std::string_view(reinterpret_cast<const char*>(hash.GetBytes()), hash.GetSize()));
        statement.ExecuteDirect("{call update_userinfo( ?, ?, ?, ?, 0::smallint, ?, ? )}");
    } else {
        statement.ExecuteDirect("{call update_userinfo( ?, ?, ?, ?, 0::smallint, ?, NULL::bytea )}");
    }
}

}  // namespace

NoUserTableEntry::NoUserTableEntry(const std::string& userName)
    : ExceptionPL("The user " + userName + " cannot login until an account is set up.") {}

PasswordNotFound::PasswordNotFound(const std::string& userName)
    : ExceptionPL("Password could not be found in the database for user: " + userName) {}

void InstallOperatorLoginFunctions(DatabaseConnection& connection, const std::optional<std::string>& grantee) {
    const SQLHDBC handle = connection.GetODBCHandle();
    const std::string schema = GetCurrentSchema(handle);
    RunSQLScript(handle, kOperatorLoginsScript, schema);
    if (!grantee) return;
    const std::string s = QuoteIdentifier(schema);
    ExecuteSQLStatement(handle, "GRANT EXECUTE ON FUNCTION " + s + ".vnt_create_operator_login(text, text), " + s +
                                    ".vnt_drop_operator_login(text), " + s + ".vnt_operator_login_verifier(text), " +
                                    s + ".vnt_login_password_is_empty(text), " + s +
                                    ".vnt_is_operator_login(text) TO " + QuoteIdentifier(*grantee));
}

ManyVersion IncrementManyVersion(DatabaseConnection& connection, const ManyVersion& version) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Bytes(std::string_view(EncodeVersion(version)));
    statement.ExecuteDirect("select fn_IncrementManyVersion( ? )");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) return ManyVersion();
    return DecodeVersion(columns.OptionalBytes().value_or(""));
}

ManyVersion GetOperatorManyVersion(DatabaseConnection& connection, const std::string& userName) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(ColumnName(userName), 32);
    statement.ExecuteDirect("select ManyVersion from USERINFO where Username = ?");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) return ManyVersion();
    return DecodeVersion(columns.OptionalBytes().value_or(""));
}

ManyVersion NextOperatorManyVersion(DatabaseConnection& connection, const std::string& userName) {
    return IncrementManyVersion(connection, GetOperatorManyVersion(connection, userName));
}

void CreateOperator(DatabaseConnection& connection, const std::string& userName, const std::string& password,
                    bool isMaster, std::int32_t unmanagedAssetPrivilege, X509* signerCertificate,
                    const UserRecordSigner& sign, X509* publisherCertificate) {
    const std::string verifier = MakeSCRAMVerifier(password);
    CreateSQLLogin(connection, userName, verifier);
    const ManyVersion version = NextOperatorManyVersion(connection, userName);
    const std::string record = sign(BuildSignedUserInfoText(userName, verifier, false, version));
    WriteOperatorRow(connection, userName, isMaster, unmanagedAssetPrivilege, record, publisherCertificate);
    if (publisherCertificate != nullptr) {
        AddCertificate(connection, publisherCertificate);
        if (signerCertificate != nullptr) AddCertificate(connection, signerCertificate);
    }
}

void DeleteOperator(DatabaseConnection& connection, const std::string& userName, const UserRecordSigner& sign) {
    const ManyVersion version = NextOperatorManyVersion(connection, userName);
    const std::string record = sign(BuildSignedUserInfoText(userName, "", true, version));
    {
        ODBCStatement statement(connection.GetODBCHandle());
        ODBCParameters parameters(statement);
        parameters.LongText(std::string_view(record));
        parameters.Text(ColumnName(userName), 128);
        statement.ExecuteDirect(
            "update USERINFO set IsDeleted = 1, SignedEncryptedPassword = ?, ManyVersion = "
            "fn_IncrementManyVersion( ManyVersion ), OriginServerID = NULL, OriginSequence = NULL where Username = ?");
    }
    DropSQLLogin(connection, userName);
}

void ResignOperatorPassword(DatabaseConnection& connection, const std::string& userName, const UserRecordSigner& sign) {
    const std::string verifier = GetSQLLoginPasswordHash(connection, userName);
    const ManyVersion version = NextOperatorManyVersion(connection, userName);
    const std::string record = sign(BuildSignedUserInfoText(userName, verifier, false, version));
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(ColumnName(userName), 32);
    parameters.LongText(std::string_view(record));
    statement.ExecuteDirect("{call update_userinfo_password( ?, ? )}");
}

void MarkAllOperatorsDeleted(DatabaseConnection& connection) {
    ExecuteSQLStatement(connection.GetODBCHandle(),
                        "update USERINFO set IsDeleted = 1, OriginServerID = NULL, OriginSequence = NULL");
}

UserInfo GetUserInfo(DatabaseConnection& connection, const std::string& userName) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(ColumnName(userName), 32);
    statement.ExecuteDirect(
        "select UserID, IsMaster, UserCreationTime, LastLoginTime, UnmanagedAssetPrivilege from USERINFO where "
        "Username = ? and IsDeleted = 0");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) throw NothingReturnedFromQuery();
    const std::int32_t id = columns.Integer();
    const bool isMaster = columns.SmallInteger() != 0;
    const ZonedTime created = ConvertFromSQLTimeStamp(columns.Timestamp());
    const ZonedTime lastLogin = ConvertFromSQLTimeStamp(columns.Timestamp());
    const std::int32_t privilege = columns.SmallInteger();
    return UserInfo(id, std::string(ColumnName(userName)), isMaster, created, lastLogin, privilege, false);
}

void RecordOperatorLogin(DatabaseConnection& connection, const std::string& userName) {
    try {
        GetUserInfo(connection, userName);
    } catch (const NothingReturnedFromQuery&) {
        throw NoUserTableEntry(userName);
    }
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(ColumnName(userName), 32);
    statement.ExecuteDirect("update USERINFO set LastLoginTime = now() AT TIME ZONE 'UTC' where Username = ?");
}

bool GetOperatorIsMaster(DatabaseConnection& connection, const std::string& userName, bool& isMaster) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(ColumnName(userName), 32);
    statement.ExecuteDirect("select IsMaster from USERINFO where Username = ?");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) return false;
    isMaster = columns.OptionalSmallInteger().value_or(0) != 0;
    return true;
}

void SetUnmanagedAssetPrivilege(DatabaseConnection& connection, const std::string& userName, std::uint8_t privilege) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.TinyInteger(privilege);
    parameters.Text(ColumnName(userName), 32);
    statement.ExecuteDirect("UPDATE USERINFO SET UnmanagedAssetPrivilege = ? where UserName = ?");
}

const char* UnmanagedAssetPrivilegeName(std::int32_t privilege) {
    switch (privilege) {
        case 0: return "Show None";
        case 1: return "Show All";
        case 2: return "By Scan Point";
        default: return "";
    }
}

void ImportHistoricalOperators(DatabaseConnection& connection) {
    std::set<std::string> names;
    {
        ODBCStatement statement(connection.GetODBCHandle());
        statement.ExecuteDirect("select Username from USERINFO where IsDeleted = 0");
        ODBCColumnReader columns(statement);
        while (columns.Fetch()) names.insert(columns.Text());
    }
    const std::pair<const char*, int> lists[] = {{"HistoricalMasterOperators", 1}, {"HistoricalNMOs", 0}};
    for (const auto& [field, isMaster] : lists) {
        std::string contents;
        try {
            contents = GetAdminField(connection, field);
        } catch (const NoSuchAdminFieldException&) {
            continue;
        }
        std::stringstream stream(contents);
        std::string name;
        while (std::getline(stream, name, '|')) {
            if (name.empty() || names.count(name) != 0) continue;
            ODBCStatement statement(connection.GetODBCHandle());
            ODBCParameters parameters(statement);
            parameters.Text(ColumnName(name), 32);
            parameters.SmallInteger(static_cast<std::int16_t>(isMaster));
            parameters.Timestamp(kNeverLoggedIn);
            statement.ExecuteDirect(
                "{call update_userinfo( ?, ?, ?, 2::smallint, 1::smallint, NULL::text, NULL::bytea )}");
        }
    }
}

void CreateSQLLogin(DatabaseConnection& connection, const std::string& loginName, const std::string& verifier) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(loginName);
    parameters.LongText(std::string_view(verifier));
    statement.ExecuteDirect("select vnt_create_operator_login( ?, ? )");
}

void DropSQLLogin(DatabaseConnection& connection, const std::string& loginName) {
    try {
        ODBCStatement statement(connection.GetODBCHandle());
        ODBCParameters parameters(statement);
        parameters.Text(loginName);
        statement.ExecuteDirect("select vnt_drop_operator_login( ? )");
    } catch (const ODBCException&) {
        // The login may be gone already, or belong to no operator.
    }
}

std::string GetSQLLoginPasswordHash(DatabaseConnection& connection, const std::string& loginName) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(loginName);
    statement.ExecuteDirect("select vnt_operator_login_verifier( ? )");
    ODBCColumnReader columns(statement);
    std::optional<std::string> verifier;
    if (columns.Fetch()) verifier = columns.OptionalText();
    if (!verifier || verifier->empty()) throw PasswordNotFound(loginName);
    return *verifier;
}

bool IsSQLLoginPasswordEmpty(DatabaseConnection& connection, const std::string& loginName) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(loginName);
    statement.ExecuteDirect("select cast(vnt_login_password_is_empty( ? ) as integer)");
    ODBCColumnReader columns(statement);
    return columns.Fetch() && columns.OptionalInteger().value_or(0) == 1;
}

void SetSAPassword(DatabaseConnection& connection, const std::string& newPassword) {
    // ALTER ROLE takes no parameters; the verifier has a fixed alphabet
    // (IsSCRAMVerifier) that holds no quote.
    const std::string verifier = MakeSCRAMVerifier(newPassword);
    ExecuteSQLStatement(connection.GetODBCHandle(), "ALTER ROLE CURRENT_USER PASSWORD '" + verifier + "'");
}

bool IsLoginConnected(DatabaseConnection& connection, const std::string& loginName) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(loginName, 32);
    statement.ExecuteDirect(
        "select CASE WHEN ( exists ( select * from pg_stat_activity where usename = ? ) ) THEN 1 ELSE 0 END");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) throw NothingReturnedFromQuery();
    return columns.Integer() == 1;
}
