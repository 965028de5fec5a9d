#pragma once
// The user pages of the web-reports server: the user list ("UserMgmt"), the
// Create User page ("AdministerUsers"), a user's description and the
// password change ("EditUser2", "ChangePassword", "ChangePassword2"), the
// preferences ("EditUserDefault", "EditUserDefault2"), deleting a user
// ("DeleteUser"), the privileges ("ChangePrivileges") and the server-wide
// user options ("EditAllUsers").
//
// Every page decides on the server who may do what, whatever its forms
// showed: administrators manage every account, any other user only looks at
// the own account, changes the own password (with the old one) and the own
// preferences. A page that changes something takes the change only from a
// posted form with the login's form token (Web/FormTokens/FormTokens.h).

#include <string>
#include <vector>

#include "WebReports/Web/ReportCore/ObjectList.h"

class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;
struct PageContext;

// Installs the handlers of the user pages in the page table.
void InstallUserPages();

void UserMgmtPage(PageContext& page);
void AdministerUsersPage(PageContext& page);
void EditUser2Page(PageContext& page);
void ChangePasswordPage(PageContext& page);
void ChangePassword2Page(PageContext& page);
void EditUserDefaultPage(PageContext& page);
void EditUserDefault2Page(PageContext& page);
void DeleteUserPage(PageContext& page);
void ChangePrivilegesPage(PageContext& page);
void EditAllUsersPage(PageContext& page);

// ---- Privileges ----
// Stores the privileges of the form (fields "UserClass", "ConsoleUser",
// "SavedUserFilter", "ReadOnlyUser") for the user, in one transaction.
void ApplyPrivilegesForm(WebReportsDataContext& context, const URLParameters& parameters, const std::string& name);
// The rows of the privilege controls for a user record, inside an open table.
void WritePrivilegeControls(WebReportsHTML& writer, WebReportsDataContext& context,
                            const std::vector<std::string>& operatorNames, const WebReportsUser& user);
// The console operators of every database, the first spelling of each name
// (compared in lower case), in byte order.
void CollectConsoleOperatorNames(WebReportsDataContext& context, std::vector<std::string>& names);
// The DefaultsOnLoad script of the privilege controls.
std::string MakeDefaultsOnLoadScript();

// The rows that describe a user, inside an open table.
void WriteUserDescription(WebReportsHTML& writer, const WebReportsUser& user);

// The user list's sort: column 0 by name, 31 by the user-class text, both
// with CompareSortValues; any other column UnknownColumnException.
int CompareRowsByColumn(const WebReportsUser& a, const WebReportsUser& b, const RowSortContext& request,
                        const ReportColumn& column);
