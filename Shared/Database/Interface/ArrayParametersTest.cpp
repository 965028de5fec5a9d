#include "Database/Interface/ArrayParameters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Interface/ODBCTimeStampInternal.h"

namespace {

TEST(ArrayLiteralTest, QuotesEveryTextAndEscapesQuotesAndBackslashes) {
    ArrayLiteral literal;
    literal.AddText("a\"b\\c");
    literal.AddText("NULL");
    literal.AddText("");
    literal.AddNull();
    literal.AddInteger(-5);
    literal.AddText(std::string_view("cut\0here", 8));
    EXPECT_EQ(literal.Finish(), "{\"a\\\"b\\\\c\",\"NULL\",\"\",NULL,-5,\"cut\"}");
    literal.Clear();
    EXPECT_TRUE(literal.Empty());
    EXPECT_EQ(literal.Finish(), "{}");
}

class ArrayParametersDatabaseTest : public DatabaseTest {
protected:
    SQLHDBC Handle() const { return connection_->GetODBCHandle(); }

    // Element `index` (1-based) of the literal cast to text[], compared by the
    // server with the value bound as a plain parameter.
    std::string ElementMatches(const std::string& literal, int index, const std::optional<std::string>& value) {
        ODBCStatement statement(Handle());
        statement.Prepare("select ((?::text[])[?] is not distinct from ?::text)::int");
        ODBCParameters parameters(statement);
        parameters.LongText(literal);
        parameters.Integer(index);
        parameters.LongText(value);
        statement.Execute();
        ODBCColumnReader columns(statement);
        EXPECT_TRUE(columns.Fetch());
        return columns.Text();
    }
};

TEST_F(ArrayParametersDatabaseTest, EveryTextComesBackUnchanged) {
    const std::vector<std::optional<std::string>> values = {
        "plain",
        "\"quoted\"",
        "back\\slash\\",
        "{braces}",
        "a,b,c",
        "NULL",
        "null",
        "",
        " leading and trailing ",
        "it's",
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x9C\x93 \xF0\x9F\x98\x80",
        "line\nbreak\ttab",
        "{\"a\\\",}\\",
        std::nullopt,
        std::string(100 * 1024, 'x') + "\"\\{},",
    };
    ArrayLiteral literal;
    for (const auto& value : values) {
        if (value) {
            literal.AddText(*value);
        } else {
            literal.AddNull();
        }
    }
    const std::string text = literal.Finish();
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(ElementMatches(text, static_cast<int>(i + 1), values[i]), "1") << i;
    }
}

TEST_F(ArrayParametersDatabaseTest, NumbersAndTimestampsKeepTheirValues) {
    ArrayLiteral numbers;
    numbers.AddInteger(0);
    numbers.AddInteger(-2147483648LL);
    numbers.AddInteger(4294967295LL);
    ArrayLiteral times;
    times.AddTimestamp(MakeSQLTimeStamp(2024, 2, 29, 23, 59, 58));
    times.AddTimestamp(MakeSQLTimeStamp(1999, 1, 1, 0, 0, 0));
    ODBCStatement statement(Handle());
    statement.Prepare("select array_to_string(?::bigint[], ';') || '|' || array_to_string(?::timestamp[], ';')");
    ODBCParameters parameters(statement);
    parameters.Array(numbers);
    parameters.Array(times);
    statement.Execute();
    ODBCColumnReader columns(statement);
    ASSERT_TRUE(columns.Fetch());
    EXPECT_EQ(columns.Text(), "0;-2147483648;4294967295|2024-02-29 23:59:58;1999-01-01 00:00:00");
}

}  // namespace
