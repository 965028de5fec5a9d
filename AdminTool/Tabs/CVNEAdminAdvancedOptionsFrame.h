#pragma once
// The "Advanced Options" tab: the deployment's free name/value settings,
// kept in the admin fields "Z:" followed by the name. The list shows them
// by name without the prefix; Add, Edit (also a double click) and Delete
// write to the database at once, with no question and no propagation.

#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Windows/Controls/CDialogTab.h"

class CMyListCtrl;
class QPushButton;

class CVNEAdminAdvancedOptionsFrame : public CDialogTab {
public:
    CVNEAdminAdvancedOptionsFrame(DatabaseConnection& connection, QWidget* parent = nullptr);

    void FillList();
    void OnAdd();
    void OnEdit();
    void OnDelete();

    CMyListCtrl& GetList() const { return *list_; }

private:
    void UpdateButtons();
    // The selected row when exactly one is.
    int SingleSelectedRow() const;

    DatabaseConnection& connection_;
    CMyListCtrl* list_;
    QPushButton* add_;
    QPushButton* edit_;
    QPushButton* delete_;
};
