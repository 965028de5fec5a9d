#pragma once
// The fixture of the fill service's statement tests: a database of its own
// with the server schema written, and helpers that build rows by plain SQL.

#include <gtest/gtest.h>

#include <sql.h>
#include <sqltypes.h>

#include <string>
#include <tuple>
#include <vector>

#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Interface/ODBCTimeStampInternal.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaTestSupport.h"

class IngestDatabaseTest : public SchemaDatabaseTest {
protected:
    void SetUp() override {
        SchemaDatabaseTest::SetUp();
        WriteFreshSchema();
        SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 0);
    }

    SQLHDBC Handle() const { return connection_->GetODBCHandle(); }

    // Every row of a one-column query joined by ";".
    std::string Rows(const std::string& sql) {
        std::string all;
        for (const std::string& row : QueryColumn(sql)) all += (all.empty() ? "" : ";") + row;
        return all;
    }

    static TIMESTAMP_STRUCT Stamp(int year, int month, int day, int hour, int minute, int second) {
        return MakeSQLTimeStamp(year, month, day, hour, minute, second);
    }

    // An SQL expression of a Fields document (bytea) holding the fields
    // (name, number, contents) as the content writers store them.
    static std::string FieldsExpression(const std::vector<std::tuple<std::string, int, std::string>>& fields) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Object>";
        for (const auto& [name, number, contents] : fields) {
            xml += "<Fields><Name>" + name + "</Name><Number>" + std::to_string(number) + "</Number><Contents>" +
                   contents + "</Contents></Fields>";
        }
        xml += "</Object>";
        std::string quoted;
        for (char c : xml) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        return "convert_to('" + quoted + "', 'UTF8')";
    }
};
