#pragma once
// The offer of the main dialog and of the installation's user management:
// when a page has changes that agents see only in a new version of the
// action site, ask whether to propagate it now; on Yes ask for the site
// key's password, propagate the master action site with the operator
// store's pending work and then the own site of each operator the users page
// added (administrators have none), behind a progress window whose Cancel
// stops the run, and clear the pages' marks.

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Files/FileLocation.h"

class CVNEAdminMastheadManagementFrame;
class CVNEAdminOptionsFrame;
class CVNEAdminUserManagementFrame;
class QWidget;

struct PropagationPages {
    CVNEAdminUserManagementFrame* users = nullptr;
    CVNEAdminMastheadManagementFrame* masthead = nullptr;
    CVNEAdminOptionsFrame* options = nullptr;

    // Whether a page has changes waiting for a propagation.
    bool PropagationRequired() const;
};

// True in every case that raises nothing: nothing was due, the person said
// No (the marks stay), or the sites were propagated (the marks cleared).
// UserCancelled when the password or the run is cancelled; a failed
// propagation raises its failure, the marks staying set.
bool OfferActionSitePropagation(QWidget* parent, DatabaseConnection& connection, const FileLocation& siteKeyLocation,
                                const PropagationPages& pages);
