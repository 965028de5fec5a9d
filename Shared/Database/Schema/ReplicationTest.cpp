/*
 * Checks the stored functions that describe the replication topology and export rows to other
 * servers. Every test runs on a fresh schema with server ID 1, so rows inserted without an origin
 * count as this server's own. The export tests insert rows, some with chosen origins, record with
 * update_replicationSequence how far a destination has read, and compare what replicate_getRows
 * still returns.
 */
#include <gtest/gtest.h>

#include "Database/Interface/ODBCErrors.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaTestSupport.h"

namespace {

class DatabaseSchemaReplicationTest : public SchemaDatabaseTest {
protected:
    void SetUp() override {
        SchemaDatabaseTest::SetUp();
        WriteFreshSchema();
        SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 1);
    }
    std::string Rows(const std::string& sql) {
        std::string all;
        for (const auto& row : QueryColumn(sql)) all += (all.empty() ? "" : ";") + row;
        return all;
    }
    // replicate_getRows returns records without fixed columns, so the AS list must name them: the
    // origin server and sequence first, then the requested columns in order.
    std::string ComputerRows(int destination) {
        return Rows(
            "select OriginServerID || '/' || ComputerID from replicate_getRows('COMPUTERS', "
            "'ComputerID, ReportNumber', " +
            std::to_string(destination) +
            "::smallint) AS (OriginServerID "
            "smallint, OriginSequence bigint, ComputerID integer, ReportNumber bigint) order by ComputerID");
    }
};

TEST_F(DatabaseSchemaReplicationTest, TopologyUpsertsAndSoftDeletion) {
    Execute("select update_replication_servers(1::smallint, 'one', 'http://one', 60)");
    Execute("select update_replication_servers(2::smallint, 'two', 'http://two', 60)");
    Execute("select update_replication_servers(2::smallint, 'two', 'http://TWO', 30)");
    // ManyVersion holds a 4-byte counter per server, from server 0 on: with server ID 1 the second
    // group reads 2 after the insert and the update.
    EXPECT_EQ(QueryText("select URL || '/' || IntervalSeconds || '/' || encode(ManyVersion, 'hex') from "
                        "REPLICATION_SERVERS where ServerID = 2"),
              "http://TWO/30/0000000000000002");
    // Deletion sets the flag, keeps the row and leaves the counter at 2.
    Execute("select delete_replication_server(2::smallint)");
    EXPECT_EQ(QueryText("select IsDeleted || '/' || encode(ManyVersion, 'hex') from REPLICATION_SERVERS where "
                        "ServerID = 2"),
              "1/0000000000000002");
    Execute("select update_replication_edge_weights(1::smallint, 2::smallint, 5)");
    // Server 2 still has its row after the soft deletion, so an edge to it is accepted; server 9
    // never had one.
    EXPECT_THROW(Execute("select update_replication_edge_weights(1::smallint, 9::smallint, 5)"), ODBCException);
    Execute("select update_replication_edge_connectivity(1::smallint, 2::smallint, 1::smallint, NULL, '')");
    Execute("select update_replication_graph_view_nodes('\\x01', '1')");
    Execute("select update_replication_graph_view_nodes('\\x02', '1')");
    EXPECT_EQ(
        QueryText(
            "select count(*) || '/' || string_agg(encode(NodeData, 'hex'), ',') from REPLICATION_GRAPH_VIEW_NODES"),
        "1/02");
    Execute("select update_replicationSequence('COMPUTERS', 2::smallint, 3::smallint, 10)");
    // The table name matches in any case, so 11 replaces 10 in the same row.
    Execute("select update_replicationSequence('computers', 2::smallint, 3::smallint, 11)");
    EXPECT_EQ(QueryText("select count(*) || '/' || max(Sequence) from REPLICATION_SEQUENCES"), "1/11");
}

TEST_F(DatabaseSchemaReplicationTest, RowExportSkipsWhatTheDestinationHas) {
    Execute("insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) values (1, now(), 1)");
    Execute(
        "insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber, OriginServerID, OriginSequence) values "
        "(2, now(), 1, 2, 50), (3, now(), 1, 2, 70), (4, now(), 1, 3, 5)");
    // A destination that never replicated gets everything not made by itself.
    EXPECT_EQ(ComputerRows(3), "1/1;2/2;2/3");
    EXPECT_EQ(ComputerRows(2), "1/1;3/4");
    // Rows it already received from server 2 (up to 60) are skipped.
    Execute("select update_replicationSequence('COMPUTERS', 2::smallint, 3::smallint, 60)");
    // Of the two rows from server 2, computer 2 at sequence 50 is dropped and computer 3 at 70 is
    // kept.
    EXPECT_EQ(ComputerRows(3), "1/1;2/3");
    // How far it read this server's own rows.
    const std::string own = QueryText("select Sequence from COMPUTERS where ComputerID = 1");
    // The bound is inclusive: recording exactly the Sequence of computer 1 removes that row.
    Execute("select update_replicationSequence('COMPUTERS', 1::smallint, 3::smallint, " + own + ")");
    EXPECT_EQ(ComputerRows(3), "2/3");
    // An own row is exported with its Sequence as OriginSequence, so a destination can report its
    // progress in the same numbers.
    EXPECT_EQ(QueryText("select OriginSequence = (select Sequence from COMPUTERS where ComputerID = 1) from "
                        "replicate_getRows('COMPUTERS', 'ComputerID', 2::smallint) AS (OriginServerID smallint, "
                        "OriginSequence bigint, ComputerID integer) where ComputerID = 1"),
              "1");
}

TEST_F(DatabaseSchemaReplicationTest, RowExportRefusesNamesOutsideTheSchema) {
    // One system table, one schema table that is not exported, and two column lists that contain
    // more than column names. The AS lists have as many columns as the calls ask for, so the
    // refusal does not come from their count.
    for (const char* call : {"replicate_getRows('pg_class', 'relname', 2::smallint) AS (a smallint, b bigint, c name)",
                             "replicate_getRows('DBINFO', 'Version', 2::smallint) AS (a smallint, b bigint, c text)",
                             "replicate_getRows('COMPUTERS', 'ComputerID, (select 1)', 2::smallint) AS (a smallint, "
                             "b bigint, c integer, d integer)",
                             "replicate_getRows('COMPUTERS', 'ComputerID from COMPUTERS; --', 2::smallint) AS "
                             "(a smallint, b bigint, c integer)"}) {
        EXPECT_THROW(QueryText(std::string("select count(*) from ") + call), ODBCException) << call;
    }
}

TEST_F(DatabaseSchemaReplicationTest, ObjectDefinitionsComeWithTheirFirstVersion) {
    Execute(
        "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType, "
        "Name, Fields) values (16777217, 1, '\\x0000000000000001', 0, now(), 'op', 0, 'n', NULL)");
    Execute("insert into VERSIONS values ('ActionSite', 16777217, 1, '\\x0000000000000001', '\\x0000000000000001')");
    // With an empty column list the function returns the table's own layout, and FirstVersion is
    // added from VERSIONS.
    EXPECT_EQ(
        QueryText("select OriginServerID || '/' || ID || '/' || encode(FirstVersion, 'hex') from "
                  "replicate_getRows('LOCAL_OBJECT_DEFS', '', 2::smallint) AS (OriginServerID smallint, "
                  "OriginSequence bigint, ID integer, IsPatchel smallint, FirstVersion bytea, Version bytea, "
                  "ParentID integer, CreationTime timestamp, UserName citext, ContentType smallint, Name varchar, "
                  "Fields bytea)"),
        "1/16777217/0000000000000001");
}

}  // namespace
