#pragma once
// Results of one-row queries that are not what the query expects, and the
// verdicts of the schema version check.

#include <string>

#include "Database/Interface/ODBCErrors.h"

// A query that must return a row returned none.
class NothingReturnedFromQuery : public ODBCException {
public:
    NothingReturnedFromQuery();
    NothingReturnedFromQuery(const NothingReturnedFromQuery&) = default;
    ~NothingReturnedFromQuery() override;
};

// A query that must return one row returned more.
class UnexpectedResultsException : public ODBCException {
public:
    UnexpectedResultsException();
    UnexpectedResultsException(const UnexpectedResultsException&) = default;
    ~UnexpectedResultsException() override;
};

// The database has no readable schema version: it was never set up.
class DatabaseNotInitialized : public ODBCException, public NonDumpableException {
public:
    DatabaseNotInitialized();
    DatabaseNotInitialized(const DatabaseNotInitialized&) = default;
    ~DatabaseNotInitialized() override;
};

// The database's schema version is not the one this program requires.
class BadDatabaseVersion : public ODBCException, public NonDumpableException {
public:
    explicit BadDatabaseVersion(const std::string& foundVersion);
    BadDatabaseVersion(const BadDatabaseVersion&) = default;
    ~BadDatabaseVersion() override;

    const std::string& GetRequiredVersion() const { return requiredVersion_; }
    const std::string& GetFoundVersion() const { return foundVersion_; }

private:
    std::string requiredVersion_;
    std::string foundVersion_;
};

// The master action site's row is missing.
class NoActionSiteFound : public DebuggableException, public NonDumpableException {};
