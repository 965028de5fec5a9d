#pragma once
// The "User Management" tab: every console operator with its type, custom
// content right, unmanaged-asset privilege, e-mail address and problems,
// and the buttons to add, remove, edit and repair operators through the
// operator store it owns. It tells the main dialog that a propagation is due
// (the changed mark and the change signal) and which operators it added,
// whose own sites the dialog then propagates.

#include <memory>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Threads/Signal.h"
#include "Sharewell/Trust/MastheadOperatorList.h"
#include "Windows/Controls/CDialogTab.h"

class CMyListCtrl;
class QPushButton;
class VNTUserManager;

class CVNEAdminUserManagementFrame : public CDialogTab {
public:
    // The operator store is made (and loads the operators) here; the key
    // location is the site key file the main dialog was given.
    CVNEAdminUserManagementFrame(DatabaseConnection& connection, const FileLocation& siteKeyLocation,
                                 QWidget* parent = nullptr);
    ~CVNEAdminUserManagementFrame() override;

    VNTUserManager& GetManager() const { return *manager_; }
    CMyListCtrl& GetList() const { return *list_; }

    bool IsChanged() const { return changed_; }
    // After a propagation.
    void ResetChanged() { changed_ = false; }
    // The operators this tab added, in order; the main dialog empties it.
    std::vector<MastheadOperator>& AddedOperators() { return added_; }

    void FillList();
    void UpdateButtons();
    void OnAdd();
    void OnRemove();
    void OnEdit();
    void OnRepair();

    // Set after an add, a removal or an edit; the flag is the removed
    // operator's master flag (false otherwise).
    Signal<void(bool)> ChangeSignal;

private:
    void WarnWhenRevocationListIsOld();
    // The selected operator's name; empty without a selection.
    std::string SelectedName() const;
    void RunOperation(const std::function<void()>& operation, const std::string& name);
    void MarkChanged(bool flag);

    DatabaseConnection& connection_;
    const FileLocation siteKeyLocation_;
    std::unique_ptr<VNTUserManager> manager_;
    bool changed_ = false;
    std::vector<MastheadOperator> added_;
    CMyListCtrl* list_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* edit_;
    QPushButton* repair_;
};
