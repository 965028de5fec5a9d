#pragma once
// Site locks: the site content loader writes a site's objects under the
// exclusive application lock "SiteLock_" + site name, and readers hold it
// shared, so that no site is read half written. The lock belongs to a
// database transaction on the connection and ends with it.

#include <sql.h>

#include <string>

// The site's lock, owned by the connection's current transaction, in the mode
// given ("Shared" or "Exclusive"), waiting as the session's lock_timeout
// allows. The result -1 throws ODBCException "A site lock request timed out.",
// -2 "A site lock request was cancelled.", -3 DatabaseDeadlockException, any
// other refusal "An unknown error occurred while attempting to obtain a site
// lock." (a site name of more than 246 characters is one). ODBC failures of
// the call propagate.
void TakeSiteLock(SQLHDBC connection, const std::string& siteName, const std::string& lockMode);

// A transaction holding a site's lock in shared mode. When the connection is
// in autocommit mode, the constructor switches it off, and End commits and
// switches it back on, which releases the lock. On a connection already in
// manual-commit mode it leaves the transaction alone: the lock lasts until the
// caller's transaction ends. When the lock is refused, the transaction is
// ended before the exception leaves the constructor. The connection must not
// be used by another thread while the object lives.
class SiteLockTransaction {
public:
    class Exclusive;

    SiteLockTransaction(SQLHDBC connection, const std::string& siteName);
    SiteLockTransaction(const SiteLockTransaction&) = delete;
    SiteLockTransaction& operator=(const SiteLockTransaction&) = delete;
    // Runs End; a failure there is dropped (an exception may be passing).
    ~SiteLockTransaction();

    // Commits and restores autocommit once, when the constructor switched it
    // off; later calls do nothing. The transaction has made no changes of its
    // own. ODBC failures throw.
    void End();

protected:
    SiteLockTransaction(SQLHDBC connection, const std::string& siteName, const char* lockMode);

private:
    SQLHDBC connection_;
    bool switchedAutocommitOff_ = false;
};

// The same with the lock in exclusive mode, for writers of a site's content.
class SiteLockTransaction::Exclusive final : public SiteLockTransaction {
public:
    Exclusive(SQLHDBC connection, const std::string& siteName);
};

using ExclusiveSiteLockTransaction = SiteLockTransaction::Exclusive;
