/*
 * Shares a limited set of database connections among threads. The class has lock() and unlock(),
 * so a std::lock_guard on it leases a connection to the calling thread until the outermost guard
 * ends. CurrentHandle, LendStatement and ReturnStatement work on that lease. Replacing the set
 * raises a generation number, by which connections leased earlier are recognised and dropped on
 * return.
 */
#include "WebReports/Data/Db/VNTReporting/ReportingConnections.h"

#include <algorithm>

#include "Database/Interface/ODBCErrors.h"
#include "Sharewell/Time/Instant.h"

namespace {

// One thread's lease of one set of connections.
struct ConnectionLease {
    const ReportingConnections* owner;
    // Null when the lease was taken while no connection string was set.
    std::unique_ptr<ReportingConnection> connection;
    std::uint64_t generation;
    unsigned depth;
};

// The calling thread's leases (one per set it holds a connection of: the
// server has one set, tests a few).
std::vector<ConnectionLease>& ThreadLeases() {
    // Being per thread, the list needs no mutex, but unlock() must run on the thread that called
    // lock().
    thread_local std::vector<ConnectionLease> leases;
    return leases;
}

// The pointer is into the vector and lasts only until a lease is added or erased.
ConnectionLease* FindLease(const ReportingConnections* owner) {
    std::vector<ConnectionLease>& leases = ThreadLeases();
    const auto found =
        std::find_if(leases.begin(), leases.end(), [owner](const ConnectionLease& l) { return l.owner == owner; });
    return found == leases.end() ? nullptr : &*found;
}

}  // namespace

// A limit of 0 becomes 1, as TakeConnection could otherwise never open a connection.
ReportingConnections::ReportingConnections(const ODBCEnvironment& environment, std::size_t limit)
    : environment_(environment), limit_(std::max<std::size_t>(limit, 1)) {}

ReportingConnections::~ReportingConnections() = default;

void ReportingConnections::lock() {
    if (ConnectionLease* lease = FindLease(this)) {
        // A nested lock reuses the lease; taking a second connection could leave the thread
        // waiting for itself.
        ++lease->depth;
        return;
    }
    std::uint64_t generation = 0;
    std::unique_ptr<ReportingConnection> connection = TakeConnection(generation);
    ThreadLeases().push_back(ConnectionLease{this, std::move(connection), generation, 1});
}

void ReportingConnections::unlock() {
    std::vector<ConnectionLease>& leases = ThreadLeases();
    const auto found =
        std::find_if(leases.begin(), leases.end(), [this](const ConnectionLease& l) { return l.owner == this; });
    // With two nested locks the depth goes 2, 1, 0, and only the last step gives the connection
    // back.
    if (found == leases.end() || --found->depth > 0) return;
    std::unique_ptr<ReportingConnection> connection = std::move(found->connection);
    const std::uint64_t generation = found->generation;
    leases.erase(found);
    if (connection) GiveBack(std::move(connection), generation);
}

std::unique_ptr<ReportingConnection> ReportingConnections::TakeConnection(std::uint64_t& generation) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Read again after each wait, since the set may have been replaced meanwhile.
        generation = generation_;
        if (!idle_.empty()) {
            std::unique_ptr<ReportingConnection> connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
        if (connectionString_.empty()) return nullptr;
        if (open_ < limit_) {
            // The slot is counted before the mutex is released, so threads opening at the same
            // time cannot exceed the limit.
            ++open_;
            const std::string connectionString = connectionString_;
            lock.unlock();
            try {
                return std::make_unique<ReportingConnection>(
                    std::make_unique<ODBCConnection>(environment_, connectionString, TimeInterval::Seconds(15)));
            } catch (...) {
                lock.lock();
                // StartNewSet has already restarted the count for a newer generation, so only a
                // slot of the current one is taken off.
                if (generation == generation_) --open_;
                returned_.notify_one();
                throw;
            }
        }
        returned_.wait(lock);
    }
}

void ReportingConnections::GiveBack(std::unique_ptr<ReportingConnection> connection, std::uint64_t generation) {
    {
        std::lock_guard lock(mutex_);
        if (generation == generation_) idle_.push_back(std::move(connection));
    }
    returned_.notify_one();
    // A connection of a forgotten set closes here, outside the lock.
}

SQLHDBC ReportingConnections::CurrentHandle() const {
    const ConnectionLease* lease = FindLease(this);
    if (lease == nullptr || !lease->connection)
        throw DatabaseConnectionError(ODBCDiagnostic{"08003", 0, "The reporting database is not connected."});
    return lease->connection->connection->GetHandle();
}

ODBCStatement ReportingConnections::LendStatement(const std::string& sql, bool& prepared) {
    const SQLHDBC handle = CurrentHandle();
    // CurrentHandle has thrown if there is no lease or connection, so neither pointer is null
    // here.
    ReportingConnection& connection = *FindLease(this)->connection;
    prepared = false;
    const auto found = connection.prepared.find(sql);
    if (found != connection.prepared.end()) {
        // The cached statement is in use further up this thread; the caller gets a fresh one, with
        // prepared left false.
        if (found->second.lent) return ODBCStatement(handle);
        found->second.lent = true;
        prepared = true;
        return found->second.statement;
    }
    ODBCStatement statement(handle);
    // A full cache evicts nothing; further SQL texts run unprepared.
    if (connection.prepared.size() >= kPreparedStatementsPerConnection) return statement;
    statement.Prepare(sql);
    // Reached only if Prepare did not throw, so a failed text is not cached.
    connection.prepared.emplace(sql, ReportingConnection::Prepared{statement, true});
    prepared = true;
    return statement;
}

void ReportingConnections::ReturnStatement(const std::string& sql, bool healthy) {
    ConnectionLease* lease = FindLease(this);
    if (lease == nullptr || !lease->connection) return;
    const auto found = lease->connection->prepared.find(sql);
    if (found == lease->connection->prepared.end()) return;
    // An unhealthy statement is erased, and the next loan of its text prepares a new one.
    if (healthy)
        found->second.lent = false;
    else
        lease->connection->prepared.erase(found);
}

void ReportingConnections::StartNewSet(std::unique_ptr<ODBCConnection> first, const std::string* connectionString) {
    std::vector<std::unique_ptr<ReportingConnection>> forgotten;  // closed outside the lock
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        forgotten.swap(idle_);
        open_ = first ? 1 : 0;
        if (first) idle_.push_back(std::make_unique<ReportingConnection>(std::move(first)));
        if (connectionString) connectionString_ = *connectionString;
    }
    // All waiters wake, because the new set may have free slots or no connection string.
    returned_.notify_all();
}

void ReportingConnections::Install(std::unique_ptr<ODBCConnection> connection, const std::string& connectionString) {
    StartNewSet(std::move(connection), &connectionString);
}

// Keeps the connection string, so later leases open new connections; Clear empties it, and they
// get none.
void ReportingConnections::Reset() { StartNewSet(nullptr, nullptr); }

void ReportingConnections::Clear() {
    const std::string none;
    StartNewSet(nullptr, &none);
}

std::size_t ReportingConnections::OpenCount() const {
    std::lock_guard lock(mutex_);
    // Counts the current generation only, including connections still being opened.
    return open_;
}
