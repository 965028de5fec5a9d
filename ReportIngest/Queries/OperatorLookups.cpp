#include "ReportIngest/Queries/OperatorLookups.h"

#include <sqlext.h>

#include <cstring>

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "ReportIngest/Queries/OperatorLookupsInternal.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"

void LoadUserIDs(SQLHDBC connection, UserIDMap& users) {
    users.clear();
    ODBCStatement statement(connection);
    statement.ExecuteDirect("select Username, UserID from USERINFO");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        // A name keeps its first 32 bytes.
        std::string name = columns.TextCut(32);
        users[std::move(name)] = columns.Integer();
    }
}

void WriteAdminFieldToFile(DatabaseConnection& connection, const std::string& fieldName, const FileLocation& file) {
    const std::string value = GetAdminField(connection, fieldName);
    FileWritingPath output(file);
    FileDataSink sink(output);
    SendDataToReceiver(sink, ConstData(value));
    output.Close();
}

namespace {

// The first two characters of the server's version text as a number.
std::string ReadDBMSVersion(SQLHDBC connection) {
    char text[64] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN code = SQLGetInfo(connection, SQL_DBMS_VER, text, sizeof text, &length);
    if (code == SQL_ERROR) throw NonDumpableExceptionPL("couldn't get DBMS version");
    return std::string(text, strnlen(text, sizeof text));
}

std::uint32_t MajorVersion(std::string_view text) { return ParseUInt32Numeral(ConstData(text.substr(0, 2))); }

}  // namespace

std::uint32_t CheckDBMSVersions(SQLHDBC source, SQLHDBC local) {
    const std::string sourceVersion = ReadDBMSVersion(source);
    const std::string localVersion = ReadDBMSVersion(local);
    return CommonDBMSMajorVersion(sourceVersion, localVersion);
}

std::uint32_t CommonDBMSMajorVersion(std::string_view sourceVersion, std::string_view localVersion) {
    const std::uint32_t sourceMajor = MajorVersion(sourceVersion);
    const std::uint32_t localMajor = MajorVersion(localVersion);
    if (sourceMajor != localMajor) throw NonDumpableExceptionPL("incompatible DBMS versions");
    return sourceMajor;
}

void CheckActionSiteEpochs(SQLHDBC source, SQLHDBC local) {
    const ZonedTime sourceCreation = GetActionSiteCreationTime(source);
    ZonedTime localCreation;
    try {
        localCreation = GetActionSiteCreationTime(local);
    } catch (const NoActionSiteFound&) {
        return;  // a database without an action site takes any source
    }
    if (!sourceCreation.Equals(localCreation)) throw NonDumpableExceptionPL("epochs do not match");
}

std::string DescribeExceptionWithTime() {
    return DescribeCurrentException() + " - " + FormatZonedTime(ZonedTime::FromInstant(GetCurrentInstant(), 0));
}

void TouchUnmanagedAssetSources(SQLHDBC connection) {
    ExecuteSQLStatement(connection, "update UNMANAGEDASSET_SOURCES set SourceName=SourceName");
}

std::pair<std::string, std::uint32_t> SplitTrailingNumber(std::string_view decoratedName) {
    // The last "__" starting at position 1 or later; overlapping occurrences
    // count, so "a___1" splits at position 2.
    std::size_t last = std::string_view::npos;
    for (std::size_t at = decoratedName.find("__", 1); at != std::string_view::npos;
         at = decoratedName.find("__", at + 1)) {
        last = at;
    }
    if (last == std::string_view::npos) return {std::string(decoratedName), 0};
    const std::string_view digits = decoratedName.substr(last + 2);
    return {std::string(decoratedName.substr(0, last)), ParseUInt32Numeral(ConstData(digits.data(), digits.size()))};
}

ManyVersion ParseManyVersionText(ConstData text) { return ManyVersion::Parse(text); }
