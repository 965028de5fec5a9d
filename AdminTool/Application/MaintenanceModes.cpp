// The maintenance run modes: detaching the database, emptying its tables,
// clearing its computer data, finding (and re-signing) badly signed content
// and propagating every operator site.

#include <cstdio>

#include "AdminTool/Application/AdminApplication.h"
#include "AdminTool/Propagation/PropagationDriver.h"
#include "AdminTool/Resigning/ObjectResigner.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Propagation/CertificateStoreCollection.h"
#include "Database/Queries/Objects/SiteObjectReads.h"
#include "Database/Queries/Sites/Certificates.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Database/Schema/DatabaseMaintenance.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/OpenSSL/CRLStore.h"

namespace {

// The PostgreSQL form of detaching: the database stays on the server with
// its data, closed to new connections, and its sessions are ended (those this
// login may end); the installer opens it again. A database cannot close
// itself, so this runs on a connection to another database of the server.
void CloseDatabaseToConnections(DatabaseConnection& connection, const std::string& databaseName) {
    // The text outlives the block below so that the first statement is finished before the same
    // connection runs the text it produced.
    std::string statementText;
    {
        ODBCStatement statement(connection.GetODBCHandle());
        ODBCParameters parameters(statement);
        parameters.Text(databaseName);
        statement.ExecuteDirect("select format('ALTER DATABASE %I WITH ALLOW_CONNECTIONS false', ?::text)");
        ODBCColumnReader columns(statement);
        if (!columns.Fetch()) return;
        statementText = columns.Text();
    }
    ExecuteSQLStatement(connection.GetODBCHandle(), statementText);
    // Sessions are looked up only after new connections are refused, so a session that is ended
    // cannot simply connect again. The pids are collected first and ended afterwards, because the
    // loop below runs its own statements on this connection.
    std::vector<std::int32_t> sessions;
    {
        ODBCStatement statement(connection.GetODBCHandle());
        ODBCParameters parameters(statement);
        parameters.Text(databaseName);
        statement.ExecuteDirect("select pid from pg_stat_activity where datname = ?::text");
        ODBCColumnReader columns(statement);
        while (columns.Fetch()) sessions.push_back(columns.Integer());
    }
    for (const std::int32_t pid : sessions) {
        // Each session has its own try block, so one that may not be ended does not keep the later
        // ones from being ended.
        try {
            ExecuteSQLStatement(connection.GetODBCHandle(), "select pg_terminate_backend(" + std::to_string(pid) + ")");
        } catch (const ODBCException&) {
            // Another login's session this one may not end.
        }
    }
}

// Gives one line of the listing in DoFindInvalidSignatures, with its line end, such as: Item 12
// (Issuer='ann', IsPatchel=0): "Name".
std::string FormatItem(const DatabaseObject& object) {
    char number[64];
    std::snprintf(number, sizeof number, "%u", object.ID);
    return std::string("Item ") + number + " (Issuer='" + object.UserName +
           "', IsPatchel=" + (object.IsPatchel ? "1" : "0") + "): \"" + object.Name + "\"\n";
}

}  // namespace

// Works over two connections in turn. The first serves to learn the database's name when the
// settings give none; the second is the one on which the database is closed and its sessions are
// ended.
void CVNEAdminApp::DoDetachDatabase() {
    LogStream("debug") << "Entering CVNEAdminApp::DoDetachDatabase...";
    std::unique_ptr<DatabaseConnection> connection = ConnectToDatabase(true, true);
    const std::string name =
        settings_.databaseName.empty() ? connection->GetSettings().Database : settings_.databaseName;
    // The name has been copied out, so this connection can go. If it stayed open, it would itself
    // be one of the sessions of the database being closed.
    connection.reset();
    std::unique_ptr<DatabaseConnection> server = ConnectToDatabase(false, false);
    CloseDatabaseToConnections(*server, name);
}

// The common course of the modes that delete data: connect, ask, run the operation in one
// transaction, report. The callers supply only the texts, the status window's kind and the
// operation, which must do its work on the connection it is given to be covered by the
// transaction.
void CVNEAdminApp::RunDestructiveMode(const char* question, AdminStatusKind kind,
                                      void (*operation)(DatabaseConnection&), const char* done) {
    std::unique_ptr<DatabaseConnection> connection = ConnectToDatabase(true, true);
    AdminMessage ask;
    ask.text = question;
    ask.buttons = AdminButtons::YesNo;
    ask.confirmsChange = true;
    // Declined: the run ends, nothing changed.
    if (ShowAdminMessage(ask) != AdminAnswer::Yes) throw UserCancelled();
    {
        // The window lives only in this block, so it is gone before the closing message appears.
        // It is declared before the transaction and therefore outlives it: if the operation
        // throws, the transaction ends first, then the window.
        std::unique_ptr<AdminStatusWindow> window = interaction_.OpenStatusWindow(kind);
        // All or nothing: an interruption leaves the database as it was.
        ODBCTransaction transaction(connection->GetODBCHandle());
        // An exception here skips both the commit and the message of success, and goes on to the
        // caller.
        operation(*connection);
        transaction.Commit();
    }
    AdminMessage message;
    message.text = done;
    ShowAdminMessage(message);
}

void CVNEAdminApp::DoDeleteAllTables() {
    LogStream("debug") << "Entering CVNEAdminApp::DoDeleteAllTables...";
    RunDestructiveMode("Are you sure you want to delete all contents of the selected database?",
                       AdminStatusKind::DeletingAllTables, &DeleteAllTables,
                       "All VNT tables in the selected database have been successfully deleted.");
}

void CVNEAdminApp::DoClearComputerData() {
    LogStream("debug") << "Entering CVNEAdminApp::DoClearComputerData...";
    RunDestructiveMode("Are you sure you want to clear all computer data from the selected database?",
                       AdminStatusKind::ClearingComputerData, &ClearComputerData,
                       "All computer data in the selected database has been successfully deleted.");
}

// Asks for the site key password once and uses it for each operator in the masthead's list. The
// operators are propagated one after another, each in its own call, so an exception part way ends
// the loop while the earlier operators have already been handled.
void CVNEAdminApp::PropagateAllOperatorSites(DatabaseConnection& connection, const FileLocation& siteKeyLocation) {
    LogStream("debug") << "Entering CVNEAdminApp::PropagateAllOperatorSites...";
    AdminMessage message;
    message.text =
        "VNTAdmin will now propagate all operator sites.  Please enter your site key password in the following "
        "dialog to authorize this propagation.  (Warning: this process may take several minutes to complete.)";
    ShowAdminMessage(message);
    const std::optional<std::string> password =
        interaction_.AskKeyPassword(siteKeyLocation, "Site Admin Private Key Password");
    // No password means no propagation, but it is not treated as a cancelled run: the method
    // returns normally and its caller goes on.
    if (!password) return;
    const MastheadItem masthead = LoadDatabaseMasthead(connection);
    for (const MastheadOperator& entry : masthead.GetOperatorList().GetOperators()) {
        // The master operators have no operator site (their site is the
        // master action site), whatever their names; an operator named
        // "Administrator" has one like every other operator.
        if (entry.GetType() == "Administrator") continue;
        // Nothing to change: the operator's site is exported and sent again.
        class NoChange : public PropagationTask<bool> {
        public:
            bool Do(PropagationHelper&) override { return true; }
        } task;
        RunPropagationTask(connection, siteKeyLocation, ConstData(*password), task, entry);
    }
}

// Loads what is needed to judge signatures (masthead, revocations, certificates, objects, sites),
// lets an ObjectResigner sort out the content, and lists the result. Signing again happens only if
// the settings ask for it, the person agrees and a site key is chosen.
void CVNEAdminApp::DoFindInvalidSignatures() {
    LogStream("debug") << "Entering CVNEAdminApp::DoFindInvalidSignatures...";
    std::unique_ptr<DatabaseConnection> connection = ConnectToDatabase(true, true);
    connection->SetConnectionTimeout(TimeInterval());
    EnsureSiteCredentialFields(*connection);
    const MastheadItem masthead = LoadDatabaseMasthead(*connection);
    // Revocations are brought up to date before the resigner is built, since the resigner's lists
    // are read straight after its construction.
    UpdateCertificateRevocations(*connection, CRLStore::GetInstance());
    CertificateStoreCollection certificates;
    GetCertificateStoreCollection(*connection, certificates);
    DatabaseObjectMap objectMap;
    GetActionSiteObjects(connection->GetODBCHandle(), objectMap, 0, true);
    std::vector<DatabaseObject> objects;
    objects.reserve(objectMap.size());
    // The resigner gets a vector of copies, while the map stays as it is for finding an object by
    // its key when the listing is written.
    for (auto& [key, object] : objectMap) objects.push_back(object);
    SiteRecordMap sites;
    GetSites(*connection, sites, true);

    ResignAllInvalidSignatures policy;
    // This one object serves twice: its lists tell what is badly signed, and later it is itself
    // the task handed to RunPropagationTask. The lists are already filled here, before any key has
    // been asked for.
    ObjectResigner resigner(policy, objects, sites, masthead, certificates, {});
    if (resigner.GetResignList().empty() && resigner.GetDeleteList().empty() && resigner.GetSiteResignList().empty()) {
        AdminMessage message;
        message.text = "No invalidly signed content found!";
        ShowAdminMessage(message);
        return;
    }
    std::string text = "The following items in this database are invalidly signed and must be deleted or resigned:\n\n";
    for (const auto& [key, content] : resigner.GetResignList()) {
        // The resign list is keyed like objectMap, which supplies the name and issuer for the
        // line. A key that is not in the map adds no line.
        const auto found = objectMap.find(key);
        if (found != objectMap.end()) text += FormatItem(found->second);
    }
    for (const ObjectResigner::SiteItem& item : resigner.GetSiteResignList()) {
        // The end iterator must not be dereferenced, so a site without a record is still listed,
        // with an empty name between the quotes.
        const auto site = sites.find(item.site);
        text += "Subscription action for \"" + (site != sites.end() ? site->second.UndecoratedName : std::string()) +
                "\"\n";
    }
    AdminMessage listing;
    listing.text = text;
    ShowAdminMessage(listing);
    // Without this setting the mode only reports, and ends before any question or key is put to
    // the person.
    if (!settings_.resignInvalidSignatures) return;

    AdminMessage question;
    question.text = "Do you want to resign all invalidly signed content in the database?";
    question.caption = "Resign Invalid Content?";
    question.buttons = AdminButtons::YesNo;
    question.confirmsChange = true;
    if (interaction_.ShowMessage(question) != AdminAnswer::Yes) throw UserCancelled();
    const AutoX509 site = ReadSiteCertificate(*connection);
    const std::optional<SiteKeyChoice> key =
        interaction_.ChooseSiteKey(settings_.dataSourceName, settings_.databaseName, site.Get());
    // Choosing no key ends the run just as answering No does, with UserCancelled, and nothing has
    // been signed again by then.
    if (!key) throw UserCancelled();
    // The resigner runs as the propagation's task under the master action site's operator, not
    // under one of the operators in the masthead's list.
    RunPropagationTask(*connection, key->keyLocation, ConstData(key->password), resigner, MasterActionSiteOperator());
}
