#pragma once
// The stored layout of the replication graph picture: one opaque byte string
// per server node, and the background colour and image of the single
// settings row. Each update marks the row as changed on this server, so it
// replicates like the other tables.

#include <sql.h>

#include <cstdint>
#include <string>

#include "Database/Queries/Replication/ReplicationGraph.h"

// Updates or inserts the node row of the server.
void UpdateReplicationGraphViewNode(SQLHDBC connection, ReplicationServerID serverID, const std::string& nodeData);
// The node's data; empty when the server has no row or a NULL one.
std::string GetReplicationGraphViewNode(SQLHDBC connection, ReplicationServerID serverID);

struct ReplicationGraphViewSettings {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::string backgroundImage;  // empty for NULL
};
// False (settings untouched) when the table has no row.
bool GetReplicationGraphViewSettings(SQLHDBC connection, ReplicationGraphViewSettings& settings);
// Every row of the settings table (the single one the schema makes).
void SetReplicationGraphViewBackgroundColor(SQLHDBC connection, std::uint8_t red, std::uint8_t green,
                                            std::uint8_t blue);
void SetReplicationGraphViewBackgroundImage(SQLHDBC connection, const std::string& image);
