#pragma once
// The "Masthead Management" tab: a master operator edits the parameters of
// the action site's masthead (which issues a new masthead signed with the
// site key and stores it in the database) and saves the database's masthead
// to a file. Agents see a new masthead only after the action site has been
// propagated, so every edit that was not cancelled marks a propagation as
// due and tells the main dialog, which offers it.

#include <functional>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Threads/Signal.h"
#include "Windows/Controls/CDialogTab.h"

class CVNEAdminMastheadManagementFrame : public CDialogTab {
public:
    // The key location is the site key file the main dialog was given.
    CVNEAdminMastheadManagementFrame(const FileLocation& siteKeyLocation, DatabaseConnection& connection,
                                     QWidget* parent = nullptr);

    void EditMasthead();
    // The database's masthead into a file the save dialog names.
    void ExportMasthead();
    // The same into the file given ("" does nothing after reading the field).
    void ExportMastheadTo(const std::string& path);

    bool IsPropagationRequired() const { return propagationRequired_; }
    void ClearPropagationRequired() { propagationRequired_ = false; }

    // The masthead was issued anew, or an edit failed part way.
    Signal<void()> ChangeNotification;

private:
    // The parameters dialog, the password and the new masthead; false when
    // the person cancelled.
    bool ReissueWithNewParameters();
    // Reads the field first, so that a database without a masthead never
    // asks where to save it.
    void Export(const std::function<std::string()>& choosePath);

    const FileLocation siteKeyLocation_;
    DatabaseConnection& connection_;
    bool propagationRequired_ = false;
};
