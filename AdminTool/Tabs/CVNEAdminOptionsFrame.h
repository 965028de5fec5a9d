#pragma once
// The "System Options" tab: the shortest automatic refresh interval console
// operators may choose (admin field "MinimumRefreshSeconds", at least 5),
// whether content gathered from external sites is visible to every operator
// by default ("DefaultPatchelVisibility", "Visible" or "Hidden"), and the
// icon agents show with their user interface (the file "_clientui.ico" of
// the action site). The first two are saved by Apply (the main dialog's OK
// and Apply); the icon is stored at once and marks a propagation as due,
// since agents see it only in a new version of the action site.

#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Threads/Signal.h"
#include "Windows/Controls/CDialogTab.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

class CVNEAdminOptionsFrame : public CDialogTab {
public:
    CVNEAdminOptionsFrame(DatabaseConnection& connection, QWidget* parent = nullptr);

    // The edit or the choice differs from what was last loaded or applied.
    bool IsModified() const;
    // Saves both options; false (after its message) when the interval is refused.
    bool Apply();

    bool IsIconChanged() const { return iconChanged_; }
    // After the action site was propagated; fires IconNotification.
    void ClearIconChangedFlag();

    bool HasClientUIIcon();
    void UpdateIconButtons();
    // Stores the file as the icon: a new version of the existing icon object,
    // or a new one.
    void StoreClientUIIcon(const FileLocation& file);
    void RemoveClientUIIcon();
    // Button 1000: the icon file chosen in a file dialog.
    void OnChangeIcon();
    void OnRemoveIcon();
    // The open-file dialog's answer: the chosen file, or none when cancelled.
    void TakeChosenIconFile(const std::string& path);

    // The refresh text or the visibility choice changed, or was applied.
    Signal<void()> ModifiedNotification;
    // The icon was stored or removed, or its flag cleared.
    Signal<void()> IconNotification;

private:
    void Load();
    void NotifyModified() { ModifiedNotification(); }

    DatabaseConnection& connection_;
    bool iconChanged_ = false;
    std::string storedRefreshText_;
    bool storedHidden_ = false;
    QLineEdit* refresh_;
    QRadioButton* visible_;
    QRadioButton* hidden_;
    QPushButton* changeIcon_;
    QPushButton* removeIcon_;
};
