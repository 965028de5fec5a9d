// Parameters and columns through ODBCBinding.h on the private server: every
// type with its NULL, numbers at the ends of their ranges, texts and bytes
// byte for byte, fields bound once and executed per record, row-wise arrays,
// call results, and the number types each method refuses to compile with.

#include "Database/Interface/ODBCBinding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Database/Interface/ArrayParameters.h"
#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Interface/ODBCTimeStampInternal.h"

namespace {

// A number type wider than the SQL type does not compile; one that fits does.
template <typename T>
concept TakesInteger = requires(ODBCParameters& p, T v) {
    // Only the question whether the call compiles is asked; a requires expression is never run, so
    // no statement or connection is needed here.
    p.Integer(v);
};
template <typename T>
concept TakesSmallInteger = requires(ODBCParameters& p, T v) {
    p.SmallInteger(v);
};
template <typename T>
concept TakesBigInteger = requires(ODBCParameters& p, T v) {
    p.BigInteger(v);
};
// An unsigned 16-bit number ends at 65535 and fits a signed 32-bit integer, so it is accepted.
static_assert(TakesInteger<std::int32_t> && TakesInteger<std::int16_t> && TakesInteger<std::uint16_t>);
// An unsigned 32-bit number can reach 4294967295, past the signed limit of 2147483647, so it is
// refused although it has the same size. bool is refused as well, although its values would fit.
static_assert(!TakesInteger<std::int64_t> && !TakesInteger<std::uint32_t> && !TakesInteger<bool>);
// Wrapping the number in an optional must not be a way around the width check.
static_assert(!TakesInteger<std::optional<std::int64_t>>);
static_assert(TakesSmallInteger<std::uint8_t> && !TakesSmallInteger<std::int32_t>);
static_assert(TakesBigInteger<std::uint32_t> && TakesBigInteger<std::int64_t> && !TakesBigInteger<std::uint64_t>);
// Held values must outlive the execute: no calls on a temporary.
template <typename Parameters>
concept HoldsValuesOfATemporary = requires(ODBCStatement& s) {
    // Being a concept over a template parameter, a refused call makes this false instead of
    // stopping the build.
    Parameters(s).Integer(1);
};
static_assert(!HoldsValuesOfATemporary<ODBCParameters>);

// The literal is split before the "e" because a hex escape takes every hex digit that follows:
// "\x9Fe" would be read as one escape. The text is 34 bytes but 23 characters, with sequences of
// one to four bytes, so a byte count cannot pass for a character count.
const std::string kUnicodeText =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC \xF0\x9F\x98\x80 'quoted' \\";

class DatabaseODBCBindingTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // PostgreSQL has no one-byte integer type, so the tiny values go into a second smallint
        // column, t, where 255 fits.
        Execute(
            "CREATE TABLE typed (id integer PRIMARY KEY, i integer, s smallint, t smallint, b bigint, d double "
            "precision, v varchar(64), x text, y bytea, ts timestamp)");
    }

    SQLHDBC Handle() const { return connection_->GetODBCHandle(); }
};

TEST_F(DatabaseODBCBindingTest, HeldValuesReachTheirColumnsAndReadBack) {
    // The explicit length is needed because the data begins with a zero byte; built from the
    // pointer alone, the string would be empty.
    const std::string bytes("\0\1\xff\0z", 5);
    {
        ODBCStatement statement(Handle());
        statement.Prepare("INSERT INTO typed VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        ODBCParameters parameters(statement);
        // Each call takes the next placeholder, so the calls have to follow the column order of
        // the table.
        parameters.Integer(1);
        parameters.Integer(std::numeric_limits<std::int32_t>::min());
        parameters.SmallInteger(std::int16_t{-32768});
        parameters.TinyInteger(std::uint8_t{255});
        parameters.BigInteger(std::uint32_t{4294967295u});
        parameters.Double(-1.5e300);
        parameters.Text(kUnicodeText, 64);
        // This string is a temporary that is gone before Execute runs, so the row is right only if
        // the parameters object keeps the value itself.
        parameters.LongText(std::string(100000, 'L'));
        parameters.Bytes(bytes);
        parameters.Timestamp(MakeSQLTimeStamp(2024, 2, 29, 23, 59, 58));
        // Ten values have been added, numbered from 1, so the next one would be 11.
        EXPECT_EQ(parameters.NextNumber(), 11);
        statement.Execute();
    }
    // The server turns the numbers into text itself, which checks what was stored without going
    // through the column reader.
    EXPECT_EQ(QueryText("SELECT i || '|' || s || '|' || t || '|' || b || '|' || d FROM typed"),
              "-2147483648|-32768|255|4294967295|-1.5e+300");
    // Texts arrive byte for byte in UTF-8, bytes with their zero bytes.
    EXPECT_EQ(QueryText("SELECT octet_length(v) || '|' || length(v) || '|' || octet_length(x) FROM typed"),
              std::to_string(kUnicodeText.size()) + "|23|100000");
    EXPECT_EQ(QueryText("SELECT encode(y, 'hex') || '|' || ts FROM typed"), "0001ff007a|2024-02-29 23:59:58");

    ODBCStatement statement(Handle());
    statement.ExecuteDirect("SELECT id, i, s, t, b, d, v, x, y, ts FROM typed");
    // Without a column number each read moves on to the next column, so the reads below must stay
    // in the order of the select list.
    ODBCColumnReader columns(statement);
    ASSERT_TRUE(columns.Fetch());
    EXPECT_EQ(columns.Integer(), 1);
    EXPECT_EQ(columns.Integer(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(columns.SmallInteger(), -32768);
    EXPECT_EQ(columns.TinyInteger(), 255);
    EXPECT_EQ(columns.BigInteger(), 4294967295LL);
    EXPECT_EQ(columns.Double(), -1.5e300);
    EXPECT_EQ(columns.Text(), kUnicodeText);
    EXPECT_EQ(columns.Text(), std::string(100000, 'L'));
    EXPECT_EQ(columns.Bytes(), bytes);
    const TIMESTAMP_STRUCT stamp = columns.Timestamp();
    EXPECT_EQ(stamp.year, 2024);
    EXPECT_EQ(stamp.second, 58);
    // The end of the rows is an ordinary false here, not an exception.
    EXPECT_FALSE(columns.Fetch());
}

TEST_F(DatabaseODBCBindingTest, NullsGoInAndComeBackAsNothing) {
    {
        ODBCStatement statement(Handle());
        statement.Prepare("INSERT INTO typed VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        ODBCParameters parameters(statement);
        parameters.Integer(1);
        parameters.Integer(std::nullopt);
        parameters.SmallInteger(std::nullopt);
        parameters.TinyInteger(std::nullopt);
        // The empty optional is typed here, which states the kind of number that is missing, as
        // the timestamp below does for its struct.
        parameters.BigInteger(std::optional<std::int64_t>());
        parameters.Double(std::nullopt);
        parameters.Text(std::nullopt);
        parameters.LongText(std::nullopt);
        parameters.Bytes(std::nullopt);
        parameters.Timestamp(std::optional<TIMESTAMP_STRUCT>());
        statement.Execute();
    }
    // An empty text and empty bytes are values, not NULL.
    {
        ODBCStatement statement(Handle());
        statement.Prepare("INSERT INTO typed (id, v, y) VALUES (?, ?, ?)");
        ODBCParameters parameters(statement);
        parameters.Integer(2);
        parameters.Text("");
        parameters.Bytes("");
        statement.Execute();
    }
    // num_nulls counts the NULLs among its arguments; 9 means every column except id.
    EXPECT_EQ(QueryText("SELECT count(*) FROM typed WHERE id = 1 AND num_nulls(i, s, t, b, d, v, x, y, ts) = 9"), "1");
    // Each comparison gives 1 for a true match. Had either column been NULL, the whole
    // concatenation would be NULL instead of "11".
    EXPECT_EQ(QueryText("SELECT (v = '')::int::text || (y = '')::int::text FROM typed WHERE id = 2"), "11");

    ODBCStatement statement(Handle());
    // Ordering by id puts the row of NULLs first and the row with the empty values second.
    statement.ExecuteDirect("SELECT i, s, b, d, v, y, ts FROM typed ORDER BY id");
    ODBCColumnReader columns(statement);
    ASSERT_TRUE(columns.Fetch());
    EXPECT_EQ(columns.OptionalInteger(), std::nullopt);
    EXPECT_EQ(columns.OptionalSmallInteger(), std::nullopt);
    EXPECT_EQ(columns.OptionalBigInteger(), std::nullopt);
    EXPECT_EQ(columns.OptionalDouble(), std::nullopt);
    EXPECT_EQ(columns.OptionalText(), std::nullopt);
    EXPECT_EQ(columns.OptionalBytes(), std::nullopt);
    EXPECT_FALSE(columns.OptionalTimestamp().has_value());
    ASSERT_TRUE(columns.Fetch());
    // The explicit number jumps over the first four columns to v, and the unnumbered read after it
    // goes on from there to column 6, y.
    EXPECT_EQ(columns.OptionalText(5), std::string());
    EXPECT_EQ(columns.OptionalBytes(), std::string());
}

TEST_F(DatabaseODBCBindingTest, ANullReadAsAValueIsAnError) {
    ODBCStatement statement(Handle());
    statement.ExecuteDirect("SELECT 7, NULL::integer, NULL::text");
    ODBCColumnReader columns(statement);
    ASSERT_TRUE(columns.Fetch());
    EXPECT_EQ(columns.Integer(1), 7);
    // The exception is caught by hand because its message, which must name the column, is compared
    // too.
    try {
        columns.Integer(2);
        FAIL() << "no exception";
    } catch (const NullColumnValue& error) {
        EXPECT_STREQ(error.GetMessage(), "Database Error: Column 2 of the result is NULL.");
    }
    // The failed read of column 2 leaves the row usable, so column 3 can still be asked for.
    EXPECT_THROW(columns.Text(3), NullColumnValue);
}

TEST_F(DatabaseODBCBindingTest, SixtyFourBitNumbersKeepEveryBit) {
    // 2147483648 is the first value past the signed 32-bit range, and the low 32 bits of
    // 4294967296 are all zero, so cutting it to 32 bits would give 0.
    const std::vector<std::int64_t> values = {std::numeric_limits<std::int64_t>::min(), -1, 2147483648LL, 4294967296LL,
                                              std::numeric_limits<std::int64_t>::max()};
    for (std::int64_t value : values) {
        ODBCStatement statement(Handle());
        // The second column is turned into text by the server, so an error made alike on the way
        // in and the way out would still show. The third placeholder has no cast, so nothing in
        // the SQL states its type.
        statement.Prepare("SELECT ?::bigint, (?::bigint)::text, ?");
        ODBCParameters parameters(statement);
        parameters.BigInteger(value);
        parameters.BigInteger(value);
        // The shift clears the top bit so that the result can be read back as a signed number: -1
        // becomes 9223372036854775807.
        parameters.UnsignedBigInteger(static_cast<std::uint64_t>(value) >> 1);
        statement.Execute();
        ODBCColumnReader columns(statement);
        ASSERT_TRUE(columns.Fetch());
        EXPECT_EQ(columns.BigInteger(), value);
        EXPECT_EQ(columns.Text(), std::to_string(value));
        EXPECT_EQ(columns.BigInteger(), static_cast<std::int64_t>(static_cast<std::uint64_t>(value) >> 1));
    }
}

TEST_F(DatabaseODBCBindingTest, FieldsBoundOnceAreReadAtEveryExecute) {
    ODBCStatement statement(Handle());
    statement.Prepare("INSERT INTO typed (id, b, d, v, ts) VALUES (?, ?, ?, ?, ?)");
    std::int32_t id = 0;
    std::int64_t big = 0;
    double real = 0;
    char text[16] = {};
    SQLLEN textLength = 0;
    SQLLEN realIndicator = 0;
    TIMESTAMP_STRUCT stamp{};
    // The binder is given the variables themselves, which must stay alive and in place until the
    // last execute; the loop only assigns to them and never binds again.
    ODBCParameterBinder parameters(statement);
    parameters.BindInteger(id);
    parameters.BindBigInteger(big);
    parameters.BindDouble(real, &realIndicator);
    parameters.BindText(text, sizeof text, sizeof text, &textLength);
    parameters.BindTimestamp(stamp);
    for (int row = 1; row <= 3; ++row) {
        id = row;
        big = 5000000000LL * row;
        real = row / 4.0;
        // Row 2 sends NULL for d whatever real holds. concat_ws leaves NULLs out, so the expected
        // text for that row has one field fewer.
        realIndicator = row == 2 ? SQL_NULL_DATA : 0;
        // snprintf returns the length without the terminator, 5 for "row 1", which is the byte
        // count the parameter needs.
        textLength = std::snprintf(text, sizeof text, "row %d", row);
        stamp = MakeSQLTimeStamp(2000 + row, row, row, 0, 0, row);
        statement.ExecuteAndCloseCursor();
    }
    EXPECT_EQ(QueryText("SELECT string_agg(concat_ws('/', id, b, d, v, ts), ';' ORDER BY id) FROM typed"),
              "1/5000000000/0.25/row 1/2001-01-01 00:00:01;2/10000000000/row 2/2002-02-02 00:00:02;"
              "3/15000000000/0.75/row 3/2003-03-03 00:00:03");
}

TEST_F(DatabaseODBCBindingTest, RowWiseArraysSendEveryRow) {
    // The fields differ in size, so a wrong step between rows would read the wrong bytes.
    struct Row {
        std::int32_t id;
        std::int16_t small;
        std::uint8_t tiny;
    };
    const std::vector<Row> rows = {{1, -1, 0}, {2, 300, 255}, {3, 0, 7}};
    ODBCStatement statement(Handle());
    ODBCParameterBinder parameters(statement);
    // The step from one row to the next is the size of the whole struct, padding included, and one
    // execute covers all three rows.
    parameters.SetRowWiseArray(sizeof(Row), rows.size());
    statement.Prepare("INSERT INTO typed (id, s, t) VALUES (?, ?, ?)");
    // Only the first row is bound; the driver finds the same field of row n by adding n - 1 times
    // the row size to this address.
    parameters.BindInteger(rows.front().id);
    parameters.BindSmallInteger(rows.front().small);
    parameters.BindTinyInteger(rows.front().tiny);
    statement.ExecuteAndCloseCursor();
    EXPECT_EQ(QueryText("SELECT string_agg(id || ':' || s || ':' || t, ',' ORDER BY id) FROM typed"),
              "1:-1:0,2:300:255,3:0:7");
}

TEST_F(DatabaseODBCBindingTest, AnArrayLiteralIsOneParameter) {
    ArrayLiteral ids;
    ArrayLiteral texts;
    for (int id : {1, 2, 3}) ids.AddInteger(id);
    // The comma and the quotes mean something inside an array literal, so they must be escaped to
    // arrive as plain text.
    texts.AddText("a,\"b\"");
    texts.AddNull();
    texts.AddText(kUnicodeText);
    ODBCStatement statement(Handle());
    // unnest pairs the two arrays by position: id 1 gets the first text, id 2 the NULL, id 3 the
    // Unicode text.
    statement.Prepare("INSERT INTO typed (id, x) SELECT * FROM unnest(?::integer[], ?::text[])");
    ODBCParameters parameters(statement);
    parameters.Array(ids);
    parameters.Array(texts);
    statement.Execute();
    // string_agg skips NULLs, so coalesce turns the missing text into "-" to keep it visible.
    EXPECT_EQ(QueryText("SELECT string_agg(coalesce(x, '-'), '|' ORDER BY id) FROM typed"),
              "a,\"b\"|-|" + kUnicodeText);
}

TEST_F(DatabaseODBCBindingTest, HeldAndBoundParametersShareOneNumbering) {
    Execute("CREATE FUNCTION twice(a integer, b text) RETURNS integer LANGUAGE sql AS $$ SELECT a * 2 + length(b) $$");
    ODBCStatement statement(Handle());
    std::int32_t result = 0;
    // Starting as NULL, the indicator shows below that the driver really wrote a result.
    SQLLEN resultIndicator = SQL_NULL_DATA;
    std::int32_t field = 20;
    ODBCParameters parameters(statement);
    // The result is parameter 1, matching the leading "?" of the call; the bound field is 2 and
    // the held text is 3.
    parameters.BindIntegerResult(result, resultIndicator);
    parameters.BindInteger(field);
    parameters.Text("abc");
    statement.ExecuteDirect("{? = call twice(?, ?)}");
    // Output parameters are only sure to be filled once all results have been passed, so the loop
    // runs to the end before result is read.
    while (statement.MoreResults()) {}
    EXPECT_NE(resultIndicator, SQL_NULL_DATA);
    // 20 * 2 plus the 3 characters of "abc" gives 43.
    EXPECT_EQ(result, 43);
}

TEST_F(DatabaseODBCBindingTest, ZonedTimesOutsideTheTimestampRangeAreRefused) {
    ODBCStatement statement(Handle());
    ODBCParameters parameters(statement);
    ZonedTime time;
    time.year = 1700;
    time.month = 1;
    time.day = 1;
    EXPECT_THROW(parameters.Timestamp(time), InvalidSQLTimeStampError);
    // A refused value takes no number, so the valid time below still becomes parameter 1.
    EXPECT_EQ(parameters.NextNumber(), 1);
    time.year = 1999;
    time.offset = 7200;  // the fields are sent as they stand
    parameters.Timestamp(time);
    statement.ExecuteDirect("SELECT ?::timestamp::text");
    ODBCColumnReader columns(statement);
    ASSERT_TRUE(columns.Fetch());
    // Midnight comes back unchanged, so the offset of 7200 did not move the time.
    EXPECT_EQ(columns.Text(), "1999-01-01 00:00:00");
}

}  // namespace
