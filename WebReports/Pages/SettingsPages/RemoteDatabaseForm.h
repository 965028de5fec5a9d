#pragma once
// The add and edit form of a remote database read into an entry, the rules
// a new or changed entry must pass, and the comparison with the registered
// databases.

#include <string>
#include <string_view>

#include "WebReports/Data/RemoteDatabaseEntry/RemoteDatabaseEntry.h"

class URLParameters;
class WebReportsDataContext;

// The form's fields: AddDB (name), DBDSN, DBIP (the server when no data
// source is given) and DBPort (its port, kept as "server,port"), DBUsername
// and DBPassword (left out when Trusted),
// webReportsURL, Trusted and Disable (flags). The identifier is the one the
// global state gave the name.
void ReadRemoteDatabaseForm(WebReportsDataContext& context, const URLParameters& parameters,
                            RemoteDatabaseEntry& entry);
// The message of the first rule the entry breaks, "" when it passes.
std::string ValidateRemoteDatabase(WebReportsDataContext& context, const RemoteDatabaseEntry& entry);

// Against every registered database: the registered entry of the same name
// (ASCII case ignored; the last one counts) and whether another enabled
// database of the same kind reaches the same target (a data source named
// alike ignoring case, or the same server text) and the same database.
struct ExistingRemoteDatabase {
    RemoteDatabaseEntry registered;
    bool nameExists = false;
    bool sameTarget = false;
};
ExistingRemoteDatabase CheckExistingRemoteDatabases(WebReportsDataContext& context, const RemoteDatabaseEntry& entry);
// The first registered database of exactly that name; false when none.
bool FindRemoteDatabase(WebReportsDataContext& context, const std::string& name, RemoteDatabaseEntry& entry);
// Whether saving the submitted entry changes how the database is reached
// (a new name, the kind, data source or server, the trust, the login, or
// the disabled flag). An empty submitted password keeps the stored one.
bool HaveConnectionSettingsChanged(bool nameExists, const RemoteDatabaseEntry& registered,
                                   const RemoteDatabaseEntry& submitted);

// The two inline scripts of the form.
std::string MakeConnectionTypeScript();
std::string MakeAuthenticationTypeScript();
// A script identifier made of the text's letters and digits (every other
// byte as "_" and its two hexadecimal digits), never starting with a digit.
std::string MakeJavaScriptIdentifier(std::string_view text);
