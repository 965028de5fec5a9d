#pragma once
// Where replication writes on this server's database: the ODBC connection,
// which holds the replication locks and runs the look-ups and the
// row-by-row merges, and a libpq session beside it (same database, same
// login) for the tables that go in batches, since those rows go by
// COPY ... FROM STDIN, which ODBC cannot send. A batched table's rows and
// the sequences recorded for them reach the session in one transaction of
// its own.

#include <sql.h>

class PostgreSQLSession;

struct ReplicationDestination {
    SQLHDBC connection;
    PostgreSQLSession& session;
};
