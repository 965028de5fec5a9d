#pragma once
// Settings of the psqlODBC driver that this layer relies on. They are appended
// to every connection string the layer opens; the driver takes the last value
// of a repeated keyword, so a data source or a caller's string cannot change
// them. scripts/odbc/odbc.ini.in names the same settings for the project's
// data source.
//
//   Protocol=7.4-0          Rollback on error "nop". After a failed statement
//                           inside a transaction the server keeps the
//                           transaction aborted, and the driver does nothing:
//                           it neither rolls the whole transaction back on its
//                           own (1, after which later statements would run and
//                           commit in a new transaction), nor wraps each
//                           statement in a savepoint and undoes only the failed
//                           one (2, the driver's default, which commits the
//                           rest). The driver answers success to a COMMIT that
//                           the server turned into a ROLLBACK, so the commit of
//                           this layer asks the server first
//                           (ODBCTransaction.h) and reports that as a failure.
//   LFConversion=0          Texts travel byte for byte (no LF to CR LF).
//   ByteaAsLongVarBinary=1  bytea is the long binary type: parameters bound as
//                           SQL_LONGVARBINARY are written as bytea (not as
//                           large objects) and such columns read back as bytes.
//   UseDeclareFetch=0       A result set is read whole when the statement runs,
//                           so further statements can run on the connection
//                           while it is being fetched.
//   CommLog=0;Debug=0       The driver writes no log files (they would hold
//                           every statement with its data).

#include <string>
#include <string_view>

inline constexpr const char* kRequiredDriverSettings =
    "Protocol=7.4-0;LFConversion=0;ByteaAsLongVarBinary=1;UseDeclareFetch=0;CommLog=0;Debug=0";

// The connection string with the required settings after it.
std::string WithRequiredDriverSettings(std::string_view connectionString);
