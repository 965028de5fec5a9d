#pragma once
// "VNT Admin", the main dialog: the users, masthead, system options and
// advanced options pages and the registered ones (AdminDialogPages.h) in a
// tab control, with OK, Cancel and Apply. Most pages write to the database
// at once; the system options are saved by OK and Apply. Changes that
// agents see only in a new version of the action site keep Apply enabled;
// a masthead or client icon change offers the propagation at once, and OK
// and Apply offer it before they save.

#include <QDialog>
#include <functional>
#include <vector>

#include "AdminTool/MainDialog/ActionSitePropagation.h"
#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Threads/Signal.h"

class CUsefulTabCtrl;
class CVNEAdminAdvancedOptionsFrame;
class CVNEAdminMastheadManagementFrame;
class CVNEAdminOptionsFrame;
class CVNEAdminUserManagementFrame;
class QPushButton;

class CVNEAdminDialog : public QDialog {
public:
    // The connection and the key location belong to the caller.
    CVNEAdminDialog(DatabaseConnection& connection, const FileLocation& siteKeyLocation, QWidget* parent = nullptr);
    ~CVNEAdminDialog() override;

    // Apply is enabled exactly while a page waits for a propagation or the
    // system options are not saved.
    void UpdateApplyButton();
    bool OfferPropagation();
    void OnBnClickedOk();
    void OnBnClickedApply();

    CUsefulTabCtrl& GetTabs() const { return *tabs_; }
    CVNEAdminUserManagementFrame& GetUsersPage() const { return *users_; }
    CVNEAdminMastheadManagementFrame& GetMastheadPage() const { return *masthead_; }
    CVNEAdminOptionsFrame& GetOptionsPage() const { return *options_; }
    CVNEAdminAdvancedOptionsFrame& GetAdvancedOptionsPage() const { return *advanced_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    PropagationPages Pages() const;
    // A handler of the dialog: what it throws is shown, the dialog stays.
    void Guarded(const std::function<void()>& handler);

    DatabaseConnection& connection_;
    FileLocation siteKeyLocation_;
    CUsefulTabCtrl* tabs_;
    CVNEAdminUserManagementFrame* users_;
    CVNEAdminMastheadManagementFrame* masthead_;
    CVNEAdminOptionsFrame* options_;
    CVNEAdminAdvancedOptionsFrame* advanced_;
    std::vector<std::function<bool()>> savers_;
    QPushButton* apply_;
    ScopedSignalConnection connections_[4];
    bool placementRestored_ = false;
};
