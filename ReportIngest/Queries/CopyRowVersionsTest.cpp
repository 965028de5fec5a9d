// The row versions of the fill's COPY writes beside another writer: a bulk
// writer copies new computers' rows straight into the tables and merges the
// rows of computers it wrote before, as a fill pass does, while a second
// connection writes through the per-row functions (as the console and
// replication's per-row merges do) and a reader passes over both tables as a
// store refresh does. Every number is drawn once in the whole database, each
// writer's transactions draw above its earlier ones, and the reader finds
// every row's last version exactly once.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Database/Interface/ArrayParameters.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Interface/PostgreSQLSession.h"
#include "ReportIngest/Queries/CopyMergeWriting.h"
#include "ReportIngest/Queries/IngestQueriesTestSupport.h"

namespace {

constexpr int kBulkTransactions = 12;
constexpr int kNewComputersPerTransaction = 15;
constexpr int kPatchelsPerComputer = 6;
constexpr int kOtherTransactions = 30;
constexpr int kOtherComputersBase = 100000;

const TIMESTAMP_STRUCT kReported{2024, 6, 3, 8, 0, 0, 0};

// The lowest and highest number of one transaction's rows.
using Range = std::pair<std::int64_t, std::int64_t>;

std::string ComputerList(const std::vector<int>& computers) {
    ArrayLiteral list;
    for (int computer : computers) list.AddInteger(computer);
    return list.Finish();
}

// The numbers the rows of the listed computers hold in both tables.
constexpr const char* kRangeOfComputers =
    "SELECT min(s) || ' ' || max(s) FROM (SELECT Sequence s FROM COMPUTERS WHERE ComputerID = any($1::integer[]) "
    "UNION ALL SELECT Sequence FROM PATCHELRESULTS WHERE ComputerID = any($1::integer[])) v";

Range ParseRange(const std::string& text) {
    const std::size_t space = text.find(' ');
    if (space == std::string::npos) throw std::runtime_error("no rows for a range: " + text);
    return {std::stoll(text.substr(0, space)), std::stoll(text.substr(space + 1))};
}

class CopyRowVersionsTest : public IngestDatabaseTest {};

TEST_F(CopyRowVersionsTest, BulkFillAndAnotherWriterDrawUniqueIncreasingVersionsThatAReaderFindsOnce) {
    std::unique_ptr<PostgreSQLSession> session = OpenSessionBeside(Handle(), connection_->GetSettings());
    std::unique_ptr<DatabaseConnection> other = role_->Connect();
    std::atomic<int> writersLeft{2};
    std::vector<Range> bulkRanges;
    std::vector<Range> otherRanges;
    std::string bulkFailure;
    std::string otherFailure;

    // Each transaction: fresh computers (their rows go straight in by COPY)
    // and the computers of the transaction before (their rows merge).
    std::thread bulk([&] {
        try {
            std::vector<int> previous;
            for (int t = 0; t < kBulkTransactions; ++t) {
                std::vector<int> computers = previous;
                std::vector<int> fresh;
                for (int c = 0; c < kNewComputersPerTransaction; ++c)
                    fresh.push_back(1 + t * kNewComputersPerTransaction + c);
                computers.insert(computers.end(), fresh.begin(), fresh.end());
                std::vector<ReportedComputerRow> computerRows;
                std::vector<ReportedPatchelResultRow> patchels;
                for (int computer : computers) {
                    computerRows.push_back({computer, kReported, t + 1});
                    for (int p = 0; p < kPatchelsPerComputer; ++p)
                        patchels.push_back({1, 10 + p, computer, static_cast<std::uint8_t>((t + p) % 2), kReported,
                                            static_cast<std::int64_t>(t + 1)});
                }
                PostgreSQLTransaction transaction(*session);
                BeginCopyMergeTransaction(*session);
                UpdateComputers(*session, computerRows);
                const std::set<std::int32_t> firstRows = WritePatchelResults(*session, patchels);
                if (firstRows.size() != fresh.size()) throw std::runtime_error("fresh computers not copied straight");
                bulkRanges.push_back(ParseRange(session->QueryValue(kRangeOfComputers, {ComputerList(computers)})));
                transaction.Commit();
                previous = fresh;
            }
        } catch (const std::exception& failure) {
            bulkFailure = failure.what();
        }
        --writersLeft;
    });

    // Each transaction: a computer of its own with three Patchel results
    // through the per-row functions, stamped by the row trigger.
    std::thread otherWriter([&] {
        try {
            for (int t = 0; t < kOtherTransactions; ++t) {
                const int computer = kOtherComputersBase + t;
                ODBCTransaction transaction(other->GetODBCHandle());
                {
                    ODBCStatement statement(other->GetODBCHandle());
                    statement.Prepare("{call update_computers(?,?,?)}");
                    ODBCParameters parameters(statement);
                    parameters.Integer(computer);
                    parameters.Timestamp(kReported);
                    parameters.BigInteger(1);
                    statement.ExecuteAndCloseCursor();
                }
                for (int p = 0; p < 3; ++p) {
                    ODBCStatement statement(other->GetODBCHandle());
                    statement.Prepare("{call update_patchelResults(?,?,?,?::smallint,?,?)}");
                    ODBCParameters parameters(statement);
                    parameters.Integer(1);
                    parameters.Integer(10 + p);
                    parameters.Integer(computer);
                    parameters.SmallInteger(static_cast<std::int16_t>(1));
                    parameters.Timestamp(kReported);
                    parameters.BigInteger(1);
                    statement.ExecuteAndCloseCursor();
                }
                ODBCStatement range(other->GetODBCHandle());
                const std::string id = std::to_string(computer);
                range.ExecuteDirect(
                    "SELECT min(s) || ' ' || max(s) FROM (SELECT Sequence s FROM COMPUTERS WHERE ComputerID = " + id +
                    " UNION ALL SELECT Sequence FROM PATCHELRESULTS WHERE ComputerID = " + id + ") v");
                ODBCColumnReader columns(range);
                if (!columns.Fetch()) throw std::runtime_error("no range");
                otherRanges.push_back(ParseRange(columns.Text()));
                range.CloseCursor();
                transaction.Commit();
            }
        } catch (const std::exception& failure) {
            otherFailure = failure.what();
        }
        --writersLeft;
    });

    // A store refresh over both tables: each pass reads what was stamped
    // after the last mark up to the current one.
    std::map<std::string, std::vector<std::int64_t>> read;
    std::int64_t last = 0;
    std::string readerFailure;
    const auto pass = [&] {
        const std::int64_t mark = GetDatabaseTimestamp(Handle());
        if (mark < last) throw std::runtime_error("the mark went back");
        const std::string between =
            " WHERE Sequence BETWEEN " + std::to_string(last + 1) + " AND " + std::to_string(mark);
        ODBCStatement statement(Handle());
        statement.ExecuteDirect("SELECT 'c' || ComputerID, Sequence FROM COMPUTERS" + between +
                                " UNION ALL SELECT 'p' || ComputerID || '.' || ID, Sequence FROM PATCHELRESULTS" +
                                between);
        ODBCColumnReader columns(statement);
        while (columns.Fetch()) {
            const std::string key = columns.Text();
            read[key].push_back(columns.BigInteger());
        }
        last = mark;
    };
    try {
        while (writersLeft > 0) pass();
    } catch (const std::exception& failure) {
        readerFailure = failure.what();
    }
    bulk.join();
    otherWriter.join();
    ASSERT_EQ(bulkFailure, "");
    ASSERT_EQ(otherFailure, "");
    ASSERT_EQ(readerFailure, "");
    pass();

    // One number per row in the whole database.
    EXPECT_EQ(Rows("SELECT count(*) - count(DISTINCT s) FROM (SELECT Sequence s FROM COMPUTERS UNION ALL "
                   "SELECT Sequence FROM PATCHELRESULTS) v"),
              "0");
    // Every later transaction of a writer above all of its earlier ones.
    for (const std::vector<Range>* ranges : {&bulkRanges, &otherRanges}) {
        for (std::size_t t = 1; t < ranges->size(); ++t) {
            EXPECT_GT((*ranges)[t].first, (*ranges)[t - 1].second) << "transaction " << t;
            EXPECT_LE((*ranges)[t].first, (*ranges)[t].second);
        }
    }
    EXPECT_EQ(bulkRanges.size(), static_cast<std::size_t>(kBulkTransactions));
    EXPECT_EQ(otherRanges.size(), static_cast<std::size_t>(kOtherTransactions));

    // The reader found each row's last version, and no version twice.
    std::size_t finalRows = 0;
    for (const std::string& row :
         QueryColumn("SELECT 'c' || ComputerID || '=' || Sequence FROM COMPUTERS UNION ALL SELECT 'p' || ComputerID "
                     "|| '.' || ID || '=' || Sequence FROM PATCHELRESULTS")) {
        ++finalRows;
        const std::size_t equals = row.find('=');
        const std::string key = row.substr(0, equals);
        const std::int64_t version = std::stoll(row.substr(equals + 1));
        const std::vector<std::int64_t>& seen = read[key];
        EXPECT_EQ(std::count(seen.begin(), seen.end(), version), 1) << key;
        EXPECT_EQ(std::set<std::int64_t>(seen.begin(), seen.end()).size(), seen.size()) << key;
    }
    EXPECT_EQ(finalRows,
              static_cast<std::size_t>((kBulkTransactions * kNewComputersPerTransaction) * (1 + kPatchelsPerComputer) +
                                       kOtherTransactions * 4));
    EXPECT_EQ(last, std::stoll(Rows("SELECT last_value FROM rowversion_counter")));
}

}  // namespace
