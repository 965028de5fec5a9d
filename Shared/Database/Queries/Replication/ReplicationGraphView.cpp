/*
 * Stores and fetches the node data and the settings of the graph picture through ODBC. Each
 * function opens its own statement on the caller's connection, binds its parameters in the order
 * of the question marks and runs one command. The readers fetch at most one row and turn a NULL
 * byte column into an empty string. The two setters change separate columns of the settings, so
 * they can be called in either order.
 */
#include "Database/Queries/Replication/ReplicationGraphView.h"

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"

void UpdateReplicationGraphViewNode(SQLHDBC connection, ReplicationServerID serverID, const std::string& nodeData) {
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    // The view carries its length, so node data with zero bytes inside goes over whole. The data
    // is bound first because the procedure takes it before the server ID.
    parameters.Bytes(std::string_view(nodeData));
    // ServerId is a one-character column; the server ID goes in its text form.
    parameters.Text(std::to_string(serverID));
    statement.ExecuteDirect("{ call update_replication_graph_view_nodes( ?, ? ) }");
    statement.CloseCursor();
}

std::string GetReplicationGraphViewNode(SQLHDBC connection, ReplicationServerID serverID) {
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    parameters.Text(std::to_string(serverID));
    statement.ExecuteDirect("select NodeData from REPLICATION_GRAPH_VIEW_NODES where ServerID = ?");
    ODBCColumnReader columns(statement);
    // A missing row ends here and a NULL column on the next line, both as an empty string, so a
    // caller cannot tell them apart.
    if (!columns.Fetch()) return {};
    return columns.OptionalBytes().value_or("");
}

bool GetReplicationGraphViewSettings(SQLHDBC connection, ReplicationGraphViewSettings& settings) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect(
        "select BackgroundRed, BackgroundGreen, BackgroundBlue, BackgroundImage\nfrom REPLICATION_GRAPH_VIEW_SETTINGS");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) return false;
    // The reader moves on one column with each call, so these calls must keep the order of the
    // select list.
    settings.red = columns.TinyInteger();
    settings.green = columns.TinyInteger();
    settings.blue = columns.TinyInteger();
    settings.backgroundImage = columns.OptionalBytes().value_or("");
    return true;
}

void SetReplicationGraphViewBackgroundColor(SQLHDBC connection, std::uint8_t red, std::uint8_t green,
                                            std::uint8_t blue) {
    ODBCStatement statement(connection);
    // The version is raised in the same statement as the colour, so neither can change without the
    // other. The origin columns go to null because the row now originates here and not on the
    // server it may have come from.
    statement.Prepare(
        "update REPLICATION_GRAPH_VIEW_SETTINGS \nset\tBackgroundRed = ?\n,\t\tBackgroundGreen = ?\n,\t\t"
        "BackgroundBlue = ?\n,\t\tManyVersion = fn_IncrementManyVersion( ManyVersion ) \n,\t\tOriginServerID = null "
        "\n,\t\tOriginSequence = null ");
    ODBCParameters parameters(statement);
    parameters.TinyInteger(red);
    parameters.TinyInteger(green);
    parameters.TinyInteger(blue);
    statement.Execute();
    statement.CloseCursor();
}

void SetReplicationGraphViewBackgroundImage(SQLHDBC connection, const std::string& image) {
    ODBCStatement statement(connection);
    statement.Prepare(
        "update REPLICATION_GRAPH_VIEW_SETTINGS \nset\tBackgroundImage = ?,\t\tManyVersion = "
        "fn_IncrementManyVersion( ManyVersion ) \n,\t\tOriginServerID = null \n,\t\tOriginSequence = null ");
    ODBCParameters parameters(statement);
    // An empty image is bound as zero bytes and reads back as an empty string, which is how a
    // picture is removed.
    parameters.Bytes(std::string_view(image));
    statement.Execute();
    statement.CloseCursor();
}
