/*
 * Builds the fixed or composed message of each query and version error and hands it to
 * ODBCException, so a handler for the base class catches them all.
 */
#include "Database/Interface/DatabaseQueryErrors.h"

#include "Database/Interface/DatabaseVersion.h"

NothingReturnedFromQuery::NothingReturnedFromQuery()
    : ODBCException("A database query unexpectedly failed to return any results.") {}

NothingReturnedFromQuery::~NothingReturnedFromQuery() = default;

UnexpectedResultsException::UnexpectedResultsException()
    : ODBCException("A database query unexpectedly returned too many results.") {}

UnexpectedResultsException::~UnexpectedResultsException() = default;

DatabaseNotInitialized::DatabaseNotInitialized() : ODBCException("The database is not initialized.") {}

DatabaseNotInitialized::~DatabaseNotInitialized() = default;

// The required version comes from this program's own constant, so the thrower passes only what it
// found. Both are also kept apart from the message for handlers that need the bare values.
BadDatabaseVersion::BadDatabaseVersion(const std::string& foundVersion)
    : ODBCException("The database being connected to has a database version of '" + foundVersion +
                    "', and this application requires a database version of '" + RequiredDatabaseVersion + "'."),
      requiredVersion_(RequiredDatabaseVersion),
      foundVersion_(foundVersion) {}

BadDatabaseVersion::~BadDatabaseVersion() = default;
