#pragma once
// The flags row of each action of the action site (ACTION_FLAGS): made with
// the action, marked deleted when an operator deletes it.

#include <functional>
#include <set>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Objects/StoreIdentities.h"
#include "Sharewell/Log/StatusUpdater.h"

// Tells the deployment's download mirror that an action was deleted (a
// download-mirror request to the connection's own root server).
using DownloadMirrorNotifier = std::function<void(ActionID)>;

// Deletes the actions in ascending ID order: loads each from "ActionSite"
// (its field count checked), reports 'Deleting "<name>"...' and flags it
// deleted, all in one transaction, so that a failure deletes none of them.
// After the commit the mirror is told of each, in the same order; a failing
// notification raises (the deletions stay).
void DeleteActions(DatabaseConnection& connection, const std::set<ActionID>& actions, StatusUpdater& status,
                   const DownloadMirrorNotifier& notifyMirror);
