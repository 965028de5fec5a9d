#pragma once
// The row-version counter as the original server's @@DBTS gave it: the last
// row version drawn, whether its transaction has committed or not.
//
// Statements that tell "rows written before this point" from "rows written
// by what follows" need this form: everything written afterwards gets a
// higher number. GetDatabaseTimestamp (the committed mark of incremental
// readers) stays below every row of a transaction still in flight in another
// session, so rows written before it could count as written afterwards.

#include <sql.h>

#include <cstdint>

std::int64_t ReadRowVersionCounter(SQLHDBC connection);
