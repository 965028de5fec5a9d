#pragma once
// The fixed runs of the action site that need the action creators: creating
// and propagating the first version of a new action site, the signed
// subscription of the database to its own action site, and the task that
// reassigns an operator's management rights.

#include <map>
#include <set>
#include <string>

#include "AdminTool/ActionCreators/SettingsActionCreator.h"
#include "AdminTool/Propagation/ActionSiteEntryPoints.h"
#include "AdminTool/Propagation/PropagationDriver.h"
#include "Database/Objects/StoreIdentities.h"

// Makes the signed subscription action of the action site ("ActionSite.apxm"
// with the masthead's digest) with the site key, for StoreActionSiteMasthead
// and ReissueMasthead.
SubscriptionActionMaker MakeActionSiteSubscriptionMaker(DatabaseConnection& connection, const FileLocation& siteKeyFile,
                                                        ConstData siteKeyPassword);

// Creates and propagates the first version of the action site: nothing when
// the site exists. The key file of the credentials must open with the
// password (ExceptionPL "Incorrect password or error reading private key
// file" before anything is written). The masthead is the admin field
// "Masthead"; the default content sites are the "*.epxm" mastheads of the
// folder "Default Mastheads" in the program directory.
void InitializeActionSite(DatabaseConnection& connection, const std::string& operatorName, ConstData siteKeyPassword,
                          const CredentialSet& credentials);

// Deletes the operator's earlier management-rights actions and issues the
// one that assigns and revokes the operator's rights over the paths.
class ManagementRightsPropagationTask : public PropagationTask<ActionID> {
public:
    ManagementRightsPropagationTask(const ZonedTime& time, const std::string& operatorName,
                                    const std::map<std::string, std::string>& rights,
                                    const std::set<ActionID>& earlierActions);
    ActionID Do(PropagationHelper& context) override;

private:
    SettingsActionCreator creator_;
    std::set<ActionID> earlierActions_;
};
