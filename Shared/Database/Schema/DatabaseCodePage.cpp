#include "Database/Schema/DatabaseCodePage.h"

#include <map>

#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Schema/DatabaseCodePageInternal.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/CodePage/CodePage.h"

unsigned CodePageOfEncoding(const std::string& encodingName) {
    static const std::map<std::string, unsigned> codePages = {
        {"UTF8", 65001},   {"WIN1250", 1250},     {"WIN1251", 1251},     {"WIN1252", 1252},     {"WIN1253", 1253},
        {"WIN1254", 1254}, {"WIN1255", 1255},     {"WIN1256", 1256},     {"WIN1257", 1257},     {"WIN1258", 1258},
        {"WIN866", 866},   {"WIN874", 874},       {"LATIN1", 28591},     {"LATIN2", 28592},     {"LATIN3", 28593},
        {"LATIN4", 28594}, {"ISO_8859_5", 28595}, {"ISO_8859_6", 28596}, {"ISO_8859_7", 28597}, {"ISO_8859_8", 28598},
        {"LATIN5", 28599}, {"LATIN9", 28605},     {"KOI8R", 20866},      {"KOI8U", 21866},      {"SJIS", 932},
        {"GBK", 936},      {"UHC", 949},          {"BIG5", 950},         {"EUC_JP", 20932},
    };
    const auto found = codePages.find(encodingName);
    return found == codePages.end() ? 0 : found->second;
}

unsigned GetDatabaseCodePage(DatabaseConnection& connection) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect("select pg_encoding_to_char(encoding) from pg_database where datname = current_database()");
    if (!statement.Fetch()) {
        return 0;
    }
    std::string name;
    statement.GetStringData(1, name);
    return CodePageOfEncoding(name);
}

unsigned CheckCodePages(unsigned clientCodePage, unsigned databaseCodePage) {
    if (clientCodePage == 0 || databaseCodePage == 0 || clientCodePage == databaseCodePage ||
        databaseCodePage == 65001) {
        return databaseCodePage;
    }
    throw ODBCException("The code page of this application (" + std::to_string(clientCodePage) +
                        ") does not match the code page of the database (" + std::to_string(databaseCodePage) + ").");
}

unsigned CheckDatabaseCodePage(DatabaseConnection& connection) {
    return CheckCodePages(GetAnsiCodePage(), GetDatabaseCodePage(connection));
}

unsigned CodePageFromSQLCollation(const std::string& collation) {
    std::string digits;
    const auto binary = collation.find("_BIN");
    if (binary != std::string::npos && binary + 4 == collation.size()) {
        const auto underscore = collation.rfind('_', collation.size() - 5);
        digits = collation.substr(underscore + 3, binary - (underscore + 3));
    } else {
        const auto underscore = collation.rfind('_', collation.size() - 7);
        digits = collation.substr(underscore + 3, collation.size() - 6 - (underscore + 3));
    }
    const unsigned number = ParseUInt32Numeral(ConstData(digits.data(), digits.size()));
    return number == 1 ? 1252 : number;
}
