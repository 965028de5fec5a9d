/*
 * Tests the session, the transaction and the COPY text builder together against a real server. The
 * fixture opens an ODBC connection under a test role, a libpq session beside it and a table that
 * the tests fill. Texts make the round trip through COPY and are read back with parameterised
 * queries; the failure test goes through its errors in order and ends by losing the connection, so
 * nothing that needs the session can come after that.
 */
#include "Database/Interface/PostgreSQLSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"

namespace {

class PostgreSQLSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        connection_ = role_.Connect();
        session_ = OpenSessionBeside(connection_->GetODBCHandle(), connection_->GetSettings());
        session_->Execute("CREATE TABLE texts (id integer PRIMARY KEY, body text, at timestamp)");
    }

    // Members are destroyed in reverse order: the session closes first, then the ODBC connection,
    // and the role goes last, when neither uses it any more.
    TestDatabaseRole role_;
    std::unique_ptr<DatabaseConnection> connection_;
    std::unique_ptr<PostgreSQLSession> session_;
};

// The session reaches the same database as the same login, in both forms of
// the settings.
TEST_F(PostgreSQLSessionTest, ReachesTheDatabaseAndLoginOfTheODBCConnection) {
    EXPECT_EQ(session_->QueryValue("SELECT session_user"), role_.GetName());
    auto driverForm = std::make_unique<DatabaseConnection>(role_.DriverFormSettings());
    auto second = OpenSessionBeside(driverForm->GetODBCHandle(), driverForm->GetSettings());
    EXPECT_EQ(second->QueryValue("SELECT current_database() || ' ' || session_user"),
              session_->QueryValue("SELECT current_database() || ' ' || session_user"));
    // The unqualified name resolves only if the second session looks in the schema where SetUp
    // created the table.
    EXPECT_EQ(second->QueryValue("SELECT count(*) FROM texts"), "0") << "the same schema";
}

// Every byte a text may hold arrives as it was, through COPY and through a
// parameter; NULL stays NULL.
TEST_F(PostgreSQLSessionTest, CopiedTextsArriveUnchanged) {
    // Besides the escaped characters, the list holds texts that look like COPY syntax: \N is the
    // NULL mark and \. the end-of-data mark. The empty text must not come back as NULL.
    const std::vector<std::string> texts{"plain",
                                         "tab\there",
                                         "line\nbreak",
                                         "carriage\rreturn",
                                         "back\\slash\\",
                                         "\\N",
                                         "",
                                         "Gr\xC3\xBC\xC3\x9F"
                                         "e",
                                         "\\.",
                                         "'quoted' \""};
    CopyTextRows rows;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        rows.AddInteger(static_cast<long long>(i));
        rows.AddText(texts[i]);
        rows.AddTimestamp(SQL_TIMESTAMP_STRUCT{2024, 2, 29, 23, 59, 58, 0});
        rows.EndRow();
    }
    rows.AddInteger(100);
    // The length 8 is needed to carry the NUL and the four letters behind it into the string;
    // AddText then cuts it to "cut".
    rows.AddText(std::string("cut\0here", 8));
    rows.AddNull();
    rows.EndRow();
    PostgreSQLTransaction transaction(*session_);
    session_->CopyIn("COPY texts FROM STDIN", rows.Data());
    transaction.Commit();

    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(session_->QueryValue("SELECT body FROM texts WHERE id = $1", {std::to_string(i)}), texts[i]);
    }
    const auto last = session_->Query("SELECT body, at::text FROM texts WHERE id = 100");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0][0].value_or("<null>"), "cut");
    EXPECT_FALSE(last[0][1].has_value());
    EXPECT_EQ(session_->QueryValue("SELECT at::text FROM texts WHERE id = 0"), "2024-02-29 23:59:58");
}

// Failures come as the ODBC layer's: the server's SQLSTATE, a commit of an
// aborted transaction as a rollback, a lost connection as a connection error.
TEST_F(PostgreSQLSessionTest, FailuresAreTheODBCLayersExceptions) {
    {
        PostgreSQLTransaction transaction(*session_);
        session_->Execute("INSERT INTO texts (id) VALUES (1)");
        try {
            // The key 1 was inserted just above, so the server refuses the row with 23505, a
            // unique violation, and the transaction is aborted.
            session_->CopyIn("COPY texts FROM STDIN", "1\tagain\t\\N\n");
            FAIL() << "a repeated key was taken";
        } catch (const ODBCException& error) {
            EXPECT_EQ(error.GetSQLState(), "23505");
        }
        EXPECT_THROW(transaction.Commit(), ODBCTransactionRolledBack);
    }
    // The first insert is gone with the refused copy, and the session has left the copy state and
    // answers again.
    EXPECT_EQ(session_->QueryValue("SELECT count(*) FROM texts"), "0");
    try {
        // The parameter travels as the text "0" and the server casts it, so the division fails
        // there with 22012.
        session_->Query("SELECT 1 / $1::integer", {"0"});
        FAIL() << "a division by zero answered";
    } catch (const ODBCException& error) {
        EXPECT_EQ(error.GetSQLState(), "22012");
    }
    {
        PostgreSQLTransaction transaction(*session_);
        session_->Execute("INSERT INTO texts (id) VALUES (2)");
        // The session learns of its end only when it sends the COMMIT.
        role_.TerminateSessions();
        EXPECT_THROW(transaction.Commit(), DatabaseConnectionError);
    }
    // The failed COMMIT made libpq mark the connection as bad, which is what IsConnected reads.
    EXPECT_FALSE(session_->IsConnected());
    EXPECT_THROW(session_->Execute("SELECT 1"), DatabaseConnectionError);
}

}  // namespace
