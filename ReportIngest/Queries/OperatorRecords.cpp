#include "ReportIngest/Queries/OperatorRecords.h"

#include <sqlext.h>

#include <cstdlib>
#include <cstring>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Pipeline/HexCodec.h"

void CollectComputerAdministrators(ComputerAdministrators& administrators, const UserIDMap& users,
                                   std::int32_t computerID, const std::vector<std::string>& names) {
    std::set<std::int32_t>& userIDs = administrators[computerID];
    userIDs.clear();
    for (const std::string& name : names) {
        const auto user = users.find(name);
        if (user != users.end()) userIDs.insert(user->second);
    }
}

bool CountActiveUsersNamed(SQLHDBC connection, const std::string& userName) {
    // The name goes as its first 32 bytes, up to a NUL.
    std::string_view name = std::string_view(userName).substr(0, 32);
    name = name.substr(0, name.find('\0'));
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    parameters.Text(name, 32);
    statement.ExecuteDirect("select count(*) from userinfo where Username = ? and IsDeleted = 0");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) return false;
    const std::int64_t count = columns.BigInteger();
    if (count == 0) return false;
    if (count == 1) return true;
    throw ExceptionPL("More than one user with the same name in the USERINFO table, violation of primary key");
}

bool ReadSignedPasswordValue(std::string_view text, std::string_view key, std::string& value) {
    if (text.empty() || text.size() < key.size()) return false;
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return false;
    const std::string_view rest = text.substr(at + key.size());
    const std::size_t lineEnd = rest.find('\n');
    if (lineEnd == std::string_view::npos) {
        value.assign(rest);
        return true;
    }
    // Without the line feed and a CR before it. Signed texts come with CR LF
    // or LF line ends; a character that is no CR belongs to the value.
    const bool carriageReturn = lineEnd > 0 && rest[lineEnd - 1] == '\r';
    value.assign(rest.substr(0, carriageReturn ? lineEnd - 1 : lineEnd));
    return true;
}

bool ParseSignedPasswordText(std::string_view text, SignedPasswordRecord& record) {
    std::string version;
    std::string deleted;
    const bool haveUser = ReadSignedPasswordValue(text, "Username: ", record.Username);
    const bool havePassword = ReadSignedPasswordValue(text, "Password: ", record.Password);
    const bool haveVersion = ReadSignedPasswordValue(text, "ManyVersion: ", version);
    const bool haveDeleted = ReadSignedPasswordValue(text, "IsDeleted: ", deleted);
    if (haveVersion) record.Version = ParseManyVersionText(ConstData(version));
    if (haveDeleted) record.IsDeleted = std::strtol(deleted.c_str(), nullptr, 10) != 0;
    return haveUser && havePassword && haveVersion && haveDeleted;
}

std::optional<LoginChange> DecideLoginChange(const ReplicatedOperatorRow& row, std::string_view signedText,
                                             const LoginPasswordHashReader& currentHash) {
    SignedPasswordRecord signedRecord;
    if (!ParseSignedPasswordText(signedText, signedRecord) || signedRecord.Username != row.Username) {
        return std::nullopt;
    }
    if (!(signedRecord.Version == row.Version)) {
        LogStream("critical") << "ManyVersions do not match for user: " << row.Username;
        return std::nullopt;
    }
    char hash[kMaximumPasswordHashBytes];
    const std::size_t hashLength = DecodeHexInto(ConstData(signedRecord.Password), MutableData(hash, sizeof hash));
    const std::string password(hash, hashLength);

    if (row.IsDeleted != signedRecord.IsDeleted) return std::nullopt;
    if (row.IsDeleted) return LoginChange{LoginChangeKind::Drop, row.Username, std::string()};
    if (!row.ExistedBefore) return LoginChange{LoginChangeKind::Create, row.Username, password};
    const std::optional<std::string> current = currentHash(row.Username);
    if (!current) return LoginChange{LoginChangeKind::Create, row.Username, password};
    if (*current == password) return std::nullopt;
    return LoginChange{LoginChangeKind::Replace, row.Username, password};
}
