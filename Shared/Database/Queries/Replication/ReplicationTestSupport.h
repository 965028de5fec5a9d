#pragma once
// Server databases for replication tests: each a database of its own on the
// private instance with the server schema, the current version and a server
// ID, and, when asked, the master action site (so that the action-site
// epochs of two databases match).

#include <memory>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Queries/Replication/ReplicationGraph.h"

class ServerDatabase {
public:
    explicit ServerDatabase(ReplicationServerID serverID);

    ReplicationServerID GetServerID() const { return serverID_; }
    DatabaseConnection& Connection() { return *connection_; }
    SQLHDBC Handle() const { return connection_->GetODBCHandle(); }
    TestDatabaseRole& Role() { return *role_; }
    std::unique_ptr<DatabaseConnection> Connect() const { return role_->Connect(); }

    void Execute(const std::string& sql);
    std::string QueryText(const std::string& sql);
    std::vector<std::string> QueryColumn(const std::string& sql);

    // The master action site row (ID 0) created at the time given
    // ("2024-01-02 03:04:05") and the action site's SITENAMEMAP row.
    void AddActionSite(const std::string& creationTime = "2024-01-02 03:04:05");
    // What a deployment's first database holds beside it: the admin fields
    // "Masthead" and "SiteCertificate" and the action site's reserved
    // analysis "Client Administrators" (ID 100).
    void AddDeployment(const std::string& masthead, const std::string& siteCertificatePEM);

    // A text as an SQL literal (quotes doubled).
    static std::string Literal(const std::string& text);

private:
    ReplicationServerID serverID_;
    std::unique_ptr<TestDatabaseRole> role_;
    std::unique_ptr<DatabaseConnection> connection_;
};
