/*
 * Decides whether a propagation is due, asks the person and then for the password, and runs the
 * sites one after another with that one password. The master action site goes first, then the
 * sites of the added operators. The pages' marks are cleared only after the whole run has
 * returned, so a cancel or a failure leaves the offer due.
 */
#include "AdminTool/MainDialog/ActionSitePropagation.h"

#include "AdminTool/Application/AdminApplication.h"
#include "AdminTool/Propagation/PropagationDriver.h"
#include "AdminTool/Tabs/CVNEAdminMastheadManagementFrame.h"
#include "AdminTool/Tabs/CVNEAdminOptionsFrame.h"
#include "AdminTool/Tabs/CVNEAdminUserManagementFrame.h"
#include "AdminTool/UserManagement/CompoundPropagationTask.h"
#include "AdminTool/UserManagement/VNTUserManager.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Log/StatusUpdater.h"
#include "Windows/Controls/MessageBoxes.h"
#include "Windows/Controls/PasswordDialogs.h"
#include "Windows/Controls/ProgressWindow.h"

// A page that is null counts as unchanged, so a caller can fill in only the pages it has.
bool PropagationPages::PropagationRequired() const {
    return (users != nullptr && users->IsChanged()) || (masthead != nullptr && masthead->IsPropagationRequired()) ||
           (options != nullptr && options->IsIconChanged());
}

bool OfferActionSitePropagation(QWidget* parent, DatabaseConnection& connection, const FileLocation& siteKeyLocation,
                                const PropagationPages& pages) {
    if (!pages.PropagationRequired()) return true;
    if (ShowMessageBox(parent,
                       "The changes you have made require an action site propagation before they will take "
                       "effect.\r\n\r\nWould you like to propagate the action site now?",
                       "Action Site Propagation Required", MessageIcon::Question,
                       MessageButtons::YesNo) != MessageAnswer::Yes) {
        return true;
    }
    CPasswordDialog prompt(siteKeyLocation, "Site Admin Private Key", parent);
    if (prompt.exec() != QDialog::Accepted) throw UserCancelled();
    const std::string password = prompt.GetPassword();
    RunWithProgressWindow(parent, "Propagating the Action Site", [&](StatusUpdater& status) {
        if (pages.users != nullptr) {
            VNTUserManager& manager = pages.users->GetManager();
            status.SetStatus("Propagating the action site...");
            RunPropagationTask(connection, siteKeyLocation, ConstData(password), manager.GetPendingTasks(),
                               MasterActionSiteOperator(), status);
            // Reached only when the master site went through; a failure before this keeps the
            // tasks for the next try. If an operator's site fails later, the tasks are already
            // reset but the list of added operators is whole: with the second of three failing,
            // the next try runs the master site and all three again.
            manager.ResetPendingTasks();
            for (const MastheadOperator& added : pages.users->AddedOperators()) {
                if (added.GetType() == "Administrator") continue;
                status.SetStatus("Propagating the operator site of " + added.GetDatabaseName() + "...");
                CompoundPropagationTask nothingElse;
                RunPropagationTask(connection, siteKeyLocation, ConstData(password), nothingElse, added, status);
            }
        } else {
            status.SetStatus("Propagating the action site...");
            // Without the users page there is no operator store at hand, so the master site is
            // propagated with an empty task.
            CompoundPropagationTask nothingElse;
            RunPropagationTask(connection, siteKeyLocation, ConstData(password), nothingElse,
                               MasterActionSiteOperator(), status);
        }
    });
    if (pages.users != nullptr) {
        // Emptied so that the next offer does not propagate these operators' sites again.
        pages.users->AddedOperators().clear();
        pages.users->ResetChanged();
    }
    if (pages.masthead != nullptr) pages.masthead->ClearPropagationRequired();
    if (pages.options != nullptr) pages.options->ClearIconChangedFlag();
    return true;
}
