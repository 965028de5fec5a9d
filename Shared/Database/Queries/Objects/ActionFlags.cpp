#include "Database/Queries/Objects/ActionFlags.h"

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ActionFlagsInternal.h"
#include "Database/Queries/Objects/ObjectVersions.h"

namespace {

void CallWithAction(DatabaseConnection& connection, const char* call, ActionID action) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Integer(static_cast<std::int32_t>(action));
    statement.ExecuteDirect(call);
}

}  // namespace

void DeleteActionFlags(DatabaseConnection& connection, ActionID action) {
    CallWithAction(connection, "{call action_delete( ? )}", action);
}

void DeleteActions(DatabaseConnection& connection, const std::set<ActionID>& actions, StatusUpdater& status,
                   const DownloadMirrorNotifier& notifyMirror) {
    if (actions.empty()) return;
    ODBCTransaction transaction(connection.GetODBCHandle());
    for (ActionID action : actions) {
        const DatabaseObject object = LoadObject(connection, kActionSiteName, action, false);
        status.SetStatus("Deleting \"" + object.Name + "\"...");
        DeleteActionFlags(connection, action);
    }
    transaction.Commit();
    if (notifyMirror) {
        for (ActionID action : actions) notifyMirror(action);
    }
}
