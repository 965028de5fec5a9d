// Statements on the private server: long texts and binaries read whole,
// non-ASCII text through the Unicode driver, fetching, row counts, parameter
// rebinding and data at execution.

#include <gtest/gtest.h>
#include <sqlext.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTimeStamp.h"

namespace {

// The seed fixes the sequence, so a failed comparison can be repeated with the same bytes. The low
// eight bits of each number are kept, so zero bytes turn up inside the value, where a read that
// took a zero for the end would stop.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// One byte for each character, so the size is both the byte and the character count. The letters
// cycle with period 26, so a lost or doubled piece shifts all that follows, unless its length is a
// multiple of 26.
std::string AsciiText(std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

// UTF-8 text of at least the size, with two- three- and four-byte characters
// and line ends of both kinds.
std::string UnicodeText(std::size_t atLeast) {
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the "e" of the next word is one.
    const std::string sample =
        "Gr\xC3\xBC\xC3\x9F"
        "e, \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC \xF0\x9F\x98\x80\r\nnext\n";
    // Whole samples of 31 bytes are added, so the text never ends inside a character but can pass
    // the size asked for: 120000 gives 3871 samples, or 120001 bytes.
    std::string text;
    while (text.size() < atLeast) text += sample;
    return text;
}

// Every column but id may stay NULL, so a test inserts just the columns it is about.
class DatabaseODBCStatementTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        Execute("CREATE TABLE items (id integer PRIMARY KEY, t text, b bytea, ts timestamp)");
    }

    SQLHDBC Handle() const { return connection_->GetODBCHandle(); }

    // A null pointer stores NULL, while a pointer to an empty string stores an empty text.
    // Parameters are bound in the order of the question marks, and ODBC reads bound buffers at the
    // execute, so the text and the parameters object must live until then.
    void InsertText(int id, const std::string* text) {
        ODBCStatement statement(Handle());
        statement.Prepare("INSERT INTO items (id, t) VALUES (?, ?)");
        ODBCParameters parameters(statement);
        parameters.Integer(id);
        parameters.LongText(text ? std::optional<std::string_view>(*text) : std::nullopt);
        statement.Execute();
    }

    void InsertBinary(int id, const std::string& bytes) {
        ODBCStatement statement(Handle());
        statement.Prepare("INSERT INTO items (id, b) VALUES (?, ?)");
        ODBCParameters parameters(statement);
        parameters.Integer(id);
        parameters.Bytes(bytes);
        statement.Execute();
    }

    // Reads one column of the row whole.
    long ReadColumn(int id, const char* column, std::string& value, SQLSMALLINT cType) {
        ODBCStatement statement(Handle());
        // The column name is pasted into the SQL as it is, so it has to be a plain identifier.
        statement.ExecuteDirect(std::string("SELECT ") + column + " FROM items WHERE id = " + std::to_string(id));
        // An ASSERT macro returns without a value and cannot stand in a function that returns
        // long. When the row is missing, the failure is recorded and the read still runs.
        EXPECT_TRUE(statement.Fetch());
        return statement.GetStringData(1, value, cType);
    }
};

TEST_F(DatabaseODBCStatementTest, LongTextsRoundTripExactly) {
    // Around the first round of 1,024 bytes (1,023 characters and the
    // terminator), and far beyond it.
    std::vector<std::string> texts;
    // Size 0 must read back with length 0 and not as the -1 of NULL. 1023 still fits the first
    // round with its terminator; 1024 is the first size that needs a second.
    for (std::size_t size : {0, 1, 1022, 1023, 1024, 1025, 9217, 150000}) texts.push_back(AsciiText(size));
    texts.push_back(UnicodeText(120000));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const int id = static_cast<int>(i) + 1;
        InsertText(id, &texts[i]);
        // The old content has to be replaced, not appended to; the empty text shows that it is
        // also cleared.
        std::string read = "leftover";
        EXPECT_EQ(ReadColumn(id, "t", read, SQL_C_CHAR), static_cast<long>(texts[i].size())) << texts[i].size();
        // Compared inside EXPECT_TRUE so that a failure prints the size and not 150,000 characters
        // twice.
        EXPECT_TRUE(read == texts[i]) << "text of " << texts[i].size() << " bytes differs";
        // The server holds the same bytes: nothing was converted on the way in.
        EXPECT_EQ(QueryText("SELECT octet_length(t) FROM items WHERE id = " + std::to_string(id)),
                  std::to_string(texts[i].size()));
    }
}

TEST_F(DatabaseODBCStatementTest, NullReadsAsMinusOneAndEmpty) {
    InsertText(1, nullptr);
    std::string text = "leftover";
    EXPECT_EQ(ReadColumn(1, "t", text, SQL_C_CHAR), -1);
    EXPECT_TRUE(text.empty());
    // GetBinaryData returns no length, so NULL and an empty binary look the same through it. A
    // caller that must tell them apart needs GetStringData with its -1.
    ODBCStatement statement(Handle());
    statement.ExecuteDirect("SELECT b FROM items WHERE id = 1");
    ASSERT_TRUE(statement.Fetch());
    EXPECT_TRUE(statement.GetBinaryData(1).empty());
}

TEST_F(DatabaseODBCStatementTest, LongBinariesRoundTripExactly) {
    // Binary data has no terminator, so the sizes lie on either side of 1024 itself. The value of
    // 4096 zero bytes would come back empty if its length were found by looking for a terminator.
    const std::vector<std::string> values = {RandomBytes(1024, 1), RandomBytes(1025, 2), RandomBytes(150000, 3),
                                             std::string(4096, '\0')};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int id = static_cast<int>(i) + 1;
        InsertBinary(id, values[i]);
        ODBCStatement statement(Handle());
        // The column is selected twice because SQLGetData gives no data for a column that was
        // already read to its end. Each of the two read methods gets its own copy, in ascending
        // column order.
        statement.ExecuteDirect("SELECT b, b FROM items WHERE id = " + std::to_string(id));
        ASSERT_TRUE(statement.Fetch());
        const std::string read = statement.GetBinaryData(1);
        EXPECT_TRUE(read == values[i]) << "binary of " << values[i].size() << " bytes differs";
        EXPECT_EQ(read.c_str()[read.size()], '\0');
        std::string asText;
        EXPECT_EQ(statement.GetStringData(2, asText, SQL_C_BINARY), static_cast<long>(values[i].size()));
        EXPECT_TRUE(asText == values[i]);
        EXPECT_EQ(QueryText("SELECT length(b) FROM items WHERE id = " + std::to_string(id)),
                  std::to_string(values[i].size()));
    }
}

TEST_F(DatabaseODBCStatementTest, NonASCIITextThroughTheUnicodeDriver) {
    const std::string text =
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC \xF0\x9F\x98\x80";
    // In the statement text, and as a parameter; the server compares with the
    // characters it builds itself.
    Execute("INSERT INTO items (id, t) VALUES (1, '" + text + "')");
    InsertText(2, &text);
    // The server's Unicode escapes take four hex digits, or six after a plus sign for characters
    // above FFFF. The literal is pure ASCII, so no conversion on the way can change it and hide a
    // damaged text.
    const std::string expected = "U&'Gr\\00FC\\00DFe \\65E5\\672C \\20AC \\+01F600'";
    for (int id : {1, 2}) {
        const std::string where = " FROM items WHERE id = " + std::to_string(id);
        EXPECT_EQ(QueryText("SELECT t = " + expected + where), "1") << id;
        // Counts characters, not bytes: 5 for the first word, 2 for the second, the euro sign, the
        // emoji and 3 spaces make 12, while the UTF-8 text has 23 bytes.
        EXPECT_EQ(QueryText("SELECT length(t)" + where), "12") << id;
        std::string read;
        ReadColumn(id, "t", read, SQL_C_CHAR);
        EXPECT_EQ(read, text) << id;
    }
}

TEST_F(DatabaseODBCStatementTest, FetchingAndRowCounts) {
    Execute("INSERT INTO items (id) VALUES (1), (2), (3)");
    ODBCStatement statement(Handle());
    statement.ExecuteDirect("SELECT id FROM items ORDER BY id");
    ODBCColumnReader columns(statement);
    std::vector<int> ids;
    while (columns.Fetch()) ids.push_back(columns.Integer());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    // Fetching again past the end still answers false and does not throw.
    EXPECT_FALSE(statement.Fetch());
    // ODBC refuses to execute on a statement whose cursor is still open, so the result is ended
    // before the handle is used for the updates.
    statement.CloseCursor();
    statement.UnbindColumns();

    // A statement that touches no row is no error.
    statement.ExecuteDirect("UPDATE items SET t = 'x' WHERE id = 99");
    EXPECT_EQ(statement.GetRowCount(), 0);
    statement.ExecuteDirect("DELETE FROM items WHERE id = 99");
    EXPECT_EQ(statement.GetRowCount(), 0);
    statement.ExecuteDirect("UPDATE items SET t = 'x' WHERE id >= 2");
    // Rows 2 and 3 match.
    EXPECT_EQ(statement.GetRowCount(), 2);
}

TEST_F(DatabaseODBCStatementTest, PreparedStatementBoundAgain) {
    ODBCStatement statement(Handle());
    // Prepared once, outside the loop; the passes below change only the bindings.
    statement.Prepare("UPDATE items SET t = ? WHERE id = ?");
    Execute("INSERT INTO items (id) VALUES (1), (2)");
    for (int id : {1, 2, 3}) {
        // Each pass builds a new ODBCParameters, so the bindings of the pass before are dropped
        // first. The prepared text survives this.
        statement.ResetParameters();
        ODBCParameters parameters(statement);
        parameters.Text("row " + std::to_string(id), 255);
        parameters.Integer(id);
        statement.Execute();  // id 3 touches no row
        EXPECT_EQ(statement.GetRowCount(), id == 3 ? 0 : 1);
    }
    EXPECT_EQ(QueryText("SELECT string_agg(t, ',' ORDER BY id) FROM items"), "row 1,row 2");
}

TEST_F(DatabaseODBCStatementTest, DataAtExecutionInPieces) {
    const std::string value = RandomBytes(150000, 7);
    ODBCStatement statement(Handle());
    statement.Prepare("INSERT INTO items (id, b) VALUES (1, ?)");
    // The macro yields a negative marker (-100 for 0) that tells the driver to ask for the data
    // later. The driver reads it at the execute through the bound address, so the variable must
    // still exist then.
    SQLLEN length = SQL_LEN_DATA_AT_EXEC(0);
    // Only the address serves as the token; the 42 is never sent.
    int token = 42;
    ODBCParameterBinder parameters(statement);
    parameters.BindBytesAtExecution(&token, length);
    ODBCDataAtExecution data = statement.ExecuteWithDataAtExecution();
    ASSERT_TRUE(data.NeedsData());
    EXPECT_EQ(data.GetParameterToken(), &token);
    // Three pieces, at offsets 0, 50000 and 100000. The minimum keeps the last piece inside the
    // value if the size stops being a multiple of 50000.
    for (std::size_t offset = 0; offset < value.size(); offset += 50000) {
        data.PutData(ConstData(value.data() + offset, std::min<std::size_t>(50000, value.size() - offset)));
    }
    // Ends the value. No other parameter waits for data, so the insert completes here and
    // NeedsData turns false.
    data.NextParameter();
    EXPECT_FALSE(data.NeedsData());

    ODBCStatement reader(Handle());
    reader.ExecuteDirect("SELECT b FROM items WHERE id = 1");
    ASSERT_TRUE(reader.Fetch());
    EXPECT_TRUE(reader.GetBinaryData(1) == value);
}

TEST_F(DatabaseODBCStatementTest, DataAtExecutionWithOrdinaryParameters) {
    ODBCStatement statement(Handle());
    statement.Prepare("INSERT INTO items (id) VALUES (?)");
    ODBCParameters parameters(statement);
    parameters.Integer(5);
    // With no parameter bound for data at execution, the execute finishes at once and the row is
    // stored without PutData or NextParameter.
    EXPECT_FALSE(statement.ExecuteWithDataAtExecution().NeedsData());
    EXPECT_EQ(QueryText("SELECT count(*) FROM items WHERE id = 5"), "1");
}

TEST_F(DatabaseODBCStatementTest, ExecuteSQLStatementDiscardsResults) {
    // The 1000 rows are never fetched; the statements after it show that the abandoned result does
    // not block the connection.
    ExecuteSQLStatement(Handle(), "SELECT generate_series(1, 1000)");
    ExecuteSQLStatement(Handle(), "UPDATE items SET t = 'x' WHERE id = 99");
    EXPECT_THROW(ExecuteSQLStatement(Handle(), "SELECT * FROM missing_table"), InvalidObjectError);
    // The connection stays usable.
    EXPECT_EQ(QueryText("SELECT 7"), "7");
}

TEST_F(DatabaseODBCStatementTest, StatementCopiesShareTheHandle) {
    ODBCStatement first(Handle());
    {
        ODBCStatement copy(first);
        EXPECT_EQ(copy.GetHandle(), first.GetHandle());
        // The count goes from 1 to 2 with the copy and back to 1 when the inner scope ends, so the
        // copy's destructor must not free the handle.
        EXPECT_EQ(first.GetReferenceCount(), 2);
    }
    EXPECT_EQ(first.GetReferenceCount(), 1);
    // The handle outlived the copy.
    first.ExecuteDirect("SELECT 1");
    EXPECT_TRUE(first.Fetch());
}

TEST_F(DatabaseODBCStatementTest, TimeStampsRoundTrip) {
    ZonedTime time;
    time.year = 2024;
    time.month = 2;
    time.day = 29;
    time.hour = 23;
    time.minute = 59;
    time.second = 58;
    time.offset = 3600;  // ignored: the fields are stored as they stand
    TIMESTAMP_STRUCT stamp = ConvertToSQLTimeStamp(time);
    ODBCStatement writer(Handle());
    writer.Prepare("INSERT INTO items (id, ts) VALUES (1, ?)");
    ODBCParameters parameters(writer);
    parameters.Timestamp(stamp);
    writer.Execute();
    // Written as SQL text because ConvertToSQLTimeStamp sets the fraction to 0, so it could not
    // produce this value. 1815 is also the lowest year it accepts.
    Execute("INSERT INTO items (id, ts) VALUES (2, '1815-01-01 00:00:00.75')");
    EXPECT_EQ(QueryText("SELECT ts FROM items WHERE id = 1"), "2024-02-29 23:59:58");

    ODBCStatement reader(Handle());
    reader.ExecuteDirect("SELECT ts FROM items ORDER BY id");
    ODBCColumnReader columns(reader);
    ASSERT_TRUE(columns.Fetch());
    // The column holds no offset, so the value comes back with 0 and not with the 3600 it was
    // written with.
    ZonedTime expected = time;
    expected.offset = 0;
    EXPECT_EQ(ConvertFromSQLTimeStamp(columns.Timestamp()), expected);
    ASSERT_TRUE(columns.Fetch());
    const TIMESTAMP_STRUCT read = columns.Timestamp();
    // ODBC counts the fraction in billionths of a second, so .75 is 750,000,000.
    EXPECT_EQ(read.fraction, 750000000u);
    const ZonedTime early = ConvertFromSQLTimeStamp(read);
    EXPECT_EQ(early.year, 1815);
    // The fraction is cut off, not rounded; rounding .75 would give second 1.
    EXPECT_EQ(early.second, 0);
}

}  // namespace
