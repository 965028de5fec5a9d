#pragma once
// What the lock tests share: a database of their own (advisory locks are
// database-wide) with the lock functions installed, two sessions, and ways to
// watch a session wait.

#include <gtest/gtest.h>
#include <sqlext.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Locks/ApplicationLocks.h"
#include "Database/Locks/ApplicationLocksInternal.h"

class DatabaseLocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        role_ = std::make_unique<TestDatabaseRole>(TestDatabaseRole::OwnDatabase);
        first_ = role_->Connect();
        second_ = role_->Connect();
        observer_ = role_->Connect();
        InstallApplicationLocks(first_->GetODBCHandle());
    }
    void TearDown() override {
        first_.reset();
        second_.reset();
        observer_.reset();
        role_.reset();
    }

    static SQLHDBC Handle(DatabaseConnection& connection) { return connection.GetODBCHandle(); }
    static void Execute(DatabaseConnection& connection, const std::string& sql) {
        ExecuteSQLStatement(connection.GetODBCHandle(), sql);
    }
    static std::string QueryText(DatabaseConnection& connection, const std::string& sql) {
        ODBCStatement statement(connection.GetODBCHandle());
        statement.ExecuteDirect(sql);
        if (!statement.Fetch()) throw std::runtime_error("no row from: " + sql);
        std::string text;
        statement.GetStringData(1, text);
        return text;
    }
    static bool AutocommitIsOn(DatabaseConnection& connection) {
        SQLULEN value = 0;
        SQLGetConnectAttr(connection.GetODBCHandle(), SQL_ATTR_AUTOCOMMIT, &value, 0, nullptr);
        return value == SQL_AUTOCOMMIT_ON;
    }

    // A session lock request that does not wait.
    static int TrySessionLock(DatabaseConnection& connection, const std::string& name, const char* mode) {
        return GetApplicationLock(connection.GetODBCHandle(), name, mode, kApplicationLockOwnerSession, 0);
    }
    // Whether another session could take the lock exclusively right now
    // (taken and given back at once).
    bool IsFree(const std::string& name) {
        if (TrySessionLock(*observer_, name, kApplicationLockExclusive) != kApplicationLockGranted) return false;
        EXPECT_EQ(ReleaseApplicationLock(observer_->GetODBCHandle(), name, kApplicationLockOwnerSession), 0);
        return true;
    }

    // Returns once the session waits for a lock. Waits are proved by the
    // server's lock table, never by time; the bound only stops a hang.
    void AwaitWaiting(const std::string& pid) {
        const std::string waiting =
            "SELECT count(*) FROM pg_locks WHERE NOT granted AND locktype = 'advisory' AND pid = " + pid;
        for (int round = 0; round < 6000; ++round) {
            if (QueryText(*observer_, waiting) != "0") return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        throw std::runtime_error("session " + pid + " never waited for a lock");
    }
    static std::string Pid(DatabaseConnection& connection) { return QueryText(connection, "SELECT pg_backend_pid()"); }

    std::unique_ptr<TestDatabaseRole> role_;
    std::unique_ptr<DatabaseConnection> first_;
    std::unique_ptr<DatabaseConnection> second_;
    std::unique_ptr<DatabaseConnection> observer_;
};
