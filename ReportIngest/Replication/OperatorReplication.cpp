#include "ReportIngest/Replication/OperatorReplication.h"

#include <optional>
#include <string>
#include <vector>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Queries/Operators/SCRAMVerifier.h"
#include "Database/Queries/Replication/TableReplicator.h"
#include "Database/RowVersion/RowVersionColumns.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "ReportIngest/Queries/OperatorRecords.h"
#include "ReportIngest/Queries/OperatorSignaturePolicy.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/Time/Stopwatch.h"
#include "Sharewell/Trust/MastheadItem.h"

namespace {

constexpr const char* kUserInfoColumns =
    "Username, IsMaster, UserCreationTime, LastLoginTime, UserID, UnmanagedAssetPrivilege, IsDeleted, ManyVersion, "
    "PublisherCertSHA1Hash, SignedEncryptedPassword ";

std::string ReadAdminField(SQLHDBC connection, const std::string& name) {
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    parameters.Text(name, 32);
    statement.ExecuteDirect("select FieldContents from ADMINFIELDS where FieldName = ?");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) throw NoSuchAdminFieldException(name);
    return columns.OptionalText().value_or("");
}

ManyVersion DecodeVersion(const std::optional<std::string>& bytes) {
    std::uint32_t components[kManyVersionColumnComponents];
    const std::string value = bytes.value_or("");
    DecodeManyVersionColumn(components, reinterpret_cast<const unsigned char*>(value.data()), value.size());
    return ManyVersion(components, components + kManyVersionColumnComponents);
}

// The verifier of a login that may use this database, or none.
std::optional<std::string> CurrentVerifier(SQLHDBC connection, const std::string& userName) {
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    parameters.Text(userName);
    statement.ExecuteDirect("select vnt_operator_login_verifier( ? )");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) return std::nullopt;
    std::optional<std::string> verifier = columns.OptionalText();
    if (verifier && verifier->empty()) return std::nullopt;
    return verifier;
}

void ApplyLoginChange(SQLHDBC connection, const LoginChange& change) {
    auto drop = [&] {
        try {
            ODBCStatement statement(connection);
            ODBCParameters parameters(statement);
            parameters.Text(change.Username);
            statement.ExecuteDirect("select vnt_drop_operator_login( ? )");
        } catch (const ODBCException&) {
            // The login may be gone already.
        }
    };
    auto create = [&] {
        if (!IsSCRAMVerifier(change.Password)) {
            LogStream("critical") << "Password verifier is not valid for user: " << change.Username;
            return;
        }
        ODBCStatement statement(connection);
        ODBCParameters parameters(statement);
        parameters.Text(change.Username);
        parameters.LongText(std::string_view(change.Password));
        statement.ExecuteDirect("select vnt_create_operator_login( ?, ? )");
    };
    switch (change.Kind) {
        case LoginChangeKind::Create: create(); break;
        case LoginChangeKind::Drop: drop(); break;
        case LoginChangeKind::Replace:
            // A new verifier on the same role; the role keeps its sessions'
            // rights until they end.
            create();
            break;
    }
}

}  // namespace

std::uint32_t ReplicateOperators(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                                 ReplicationServerID destinationID, std::int64_t timeBudgetMicroseconds) {
    MastheadItem masthead;
    masthead.LoadText(ConstData(ReadAdminField(destination, "Masthead")), 6, MastheadTrustAnchors::GetInstance());
    // Not used further, but a deployment without a readable one replicates
    // no operator.
    const std::string siteCertificate = ReadAdminField(destination, "SiteCertificate");
    if (ReadX509PEMText(ConstData(siteCertificate)).IsEmpty()) throw ReadX509FileFailed();

    TableReplicator replicator(source, destination, sourceID, destinationID, "USERINFO", kUserInfoColumns);
    ODBCTransaction transaction(destination);
    const std::size_t nameColumn = replicator.FindColumn("Username");
    const std::size_t deletedColumn = replicator.FindColumn("IsDeleted");
    const std::size_t versionColumn = replicator.FindColumn("ManyVersion");
    const std::size_t recordColumn = replicator.FindColumn("SignedEncryptedPassword");
    Stopwatch stopwatch;
    stopwatch.Start();
    std::vector<LoginChange> changes;
    std::uint32_t count = 0;
    for (;;) {
        if (count % 100 == 0 && stopwatch.GetElapsed().GetMicroseconds() >= timeBudgetMicroseconds) break;
        if (!replicator.FetchRow()) break;
        const std::optional<std::string> record = replicator.GetValue(recordColumn);
        ReplicatedOperatorRow row;
        row.Username = replicator.GetValue(nameColumn).value_or("");
        row.IsDeleted = replicator.GetValue(deletedColumn).value_or("0") != "0";
        row.Version = DecodeVersion(replicator.GetValue(versionColumn));
        row.ExistedBefore = CountActiveUsersNamed(destination, row.Username);
        if (!replicator.WriteRow()) continue;
        ++count;
        if (!record) continue;
        std::string content;
        if (!VerifyOperatorPasswordText(*record, row.Username, masthead, &content)) continue;
        const std::optional<LoginChange> change = DecideLoginChange(
            row, content, [&](const std::string& name) { return CurrentVerifier(destination, name); });
        if (change) changes.push_back(*change);
    }
    replicator.RecordSequences();
    transaction.Commit();
    for (const LoginChange& change : changes) ApplyLoginChange(destination, change);
    return count;
}
