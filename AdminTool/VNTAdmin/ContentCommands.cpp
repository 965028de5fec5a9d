#include "AdminTool/VNTAdmin/ContentCommands.h"

#include "AdminTool/ActionCreators/ActionCreators.h"
#include "AdminTool/ActionCreators/SiteSubscriber.h"
#include "AdminTool/Application/AdminApplication.h"
#include "AdminTool/Application/ConsoleInteraction.h"
#include "AdminTool/Propagation/PropagationDriver.h"
#include "AdminTool/VNTAdmin/VNTAdminOptions.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Database/Schema/DatabaseUpgrade.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Trust/MastheadItem.h"

namespace {

// Connects as the database options say and passes the guards of every
// command that changes the action site.
std::unique_ptr<DatabaseConnection> ConnectForContent(CVNEAdminApp& application) {
    std::unique_ptr<DatabaseConnection> connection = application.ConnectToDatabase(true, true);
    application.CheckDatabaseVersion(*connection);
    application.CheckMasterDatabase(*connection);
    return connection;
}

// Who signs: an operator with its own key and certificate (--operator,
// --key, --certificate), or the site key (--site-key) as the administrator
// of the master action site.
struct ContentSigner {
    MastheadOperator user;
    FileLocation key;
    std::optional<FileLocation> certificate;
};

ContentSigner ChooseSigner(const CommandLine& line, DatabaseConnection& connection) {
    ContentSigner signer;
    if (const auto operatorName = line.Get("--operator")) {
        const MastheadItem masthead = LoadDatabaseMasthead(connection);
        signer.user = masthead.GetOperatorList().FindByDatabaseName(ConstData(*operatorName));
        if (signer.user.GetDatabaseName().empty()) {
            throw ExceptionPL("No operator " + *operatorName + " in the masthead.");
        }
        signer.key = FileLocation(line.Require("--key"));
        signer.certificate = FileLocation(line.Require("--certificate"));
        ReadX509File(*signer.certificate);
    } else {
        signer.user = MasterActionSiteOperator();
        signer.key = FileLocation(line.Require("--site-key"));
    }
    return signer;
}

// What the run found and did besides its task (a restored database
// repaired before its first identifier), one line each.
void PrintNotes(const DummyStatusUpdater& status, std::ostream& out) {
    for (const std::string& note : status.GetNotes()) out << note << "\n";
}

void Propagate(DatabaseConnection& connection, const ContentSigner& signer, const std::string& password,
               PropagationTask<bool>& task, std::ostream& out) {
    DummyStatusUpdater status;
    if (!signer.certificate) {
        RunPropagationTask(connection, signer.key, ConstData(password), task, signer.user, status);
    } else {
        const TemporaryFile site;
        SaveAdminFieldToFile(connection, "SiteCertificate", site.GetLocation());
        const SimpleCredentialSet credentials(signer.key, *signer.certificate, site.GetLocation());
        RunPropagationTask(connection, credentials, ConstData(password), task, signer.user, status);
    }
    PrintNotes(status, out);
}

void PropagateAsSite(DatabaseConnection& connection, const CommandLine& line, const std::string& password,
                     PropagationTask<bool>& task, std::ostream& out) {
    DummyStatusUpdater status;
    RunPropagationTask(connection, FileLocation(line.Require("--site-key")), ConstData(password), task,
                       MasterActionSiteOperator(), status);
    PrintNotes(status, out);
}

// The creator as a task of the run.
class CreateAction : public PropagationTask<bool> {
public:
    explicit CreateAction(SingleActionCreator& creator) : creator_(creator) {}
    bool Do(PropagationHelper& context) override {
        id_ = creator_.Do(context);
        return true;
    }
    void Undo(PropagationHelper& context) override { creator_.Undo(context); }
    unsigned long GetID() const { return id_; }

private:
    SingleActionCreator& creator_;
    unsigned long id_ = 0;
};

int RunAction(const CommandLine& line, CVNEAdminApp& application, std::ostream& out) {
    const std::string title = line.Require("--name");
    const std::string script = ReadFileToString(FileLocation(line.Require("--script")));
    std::unique_ptr<DatabaseConnection> connection = ConnectForContent(application);
    const ContentSigner signer = ChooseSigner(line, *connection);
    const std::string password = RequireKeyPassword(line);
    SingleActionCreator creator;
    creator.SetTitle(title);
    creator.SetRelevance(line.Get("--relevance").value_or("true"));
    creator.SetActionScript({"application/x-Patchel-Windows-Shell", script});
    CreateAction task(creator);
    Propagate(*connection, signer, password, task, out);
    out << "Action " << task.GetID() << " \"" << title << "\" is signed and propagated.\n";
    return kAdminRunSucceeded;
}

int RunSubscribe(const CommandLine& line, CVNEAdminApp& application, std::ostream& out) {
    const FileLocation file(line.Require("--masthead"));
    std::unique_ptr<DatabaseConnection> connection = ConnectForContent(application);
    const std::string password = RequireKeyPassword(line);
    MastheadItem masthead;
    masthead.Load(file, MastheadKindAll);
    SiteSubscriber task(masthead, file, SubscriptionGroup(), true);
    PropagateAsSite(*connection, line, password, task, out);
    out << "Subscribed to " << masthead.GetGatherURL() << ".\n";
    return kAdminRunSucceeded;
}

int RunUnsubscribe(const CommandLine& line, CVNEAdminApp& application, std::ostream& out) {
    const std::string url = line.Require("--site-url");
    std::unique_ptr<DatabaseConnection> connection = ConnectForContent(application);
    const std::string password = RequireKeyPassword(line);
    SiteUnsubscriber task(url);
    PropagateAsSite(*connection, line, password, task, out);
    out << "Unsubscribed from " << url << ".\n";
    return kAdminRunSucceeded;
}

}  // namespace

std::optional<int> RunContentCommand(const std::string& command, const CommandLine& line,
                                     const DatabaseOptions& options, std::ostream& out, std::ostream& err) {
    if (command != "action" && command != "subscribe" && command != "unsubscribe") return std::nullopt;
    AdminRunSettings settings;
    settings.connection = options.Settings(options.Database(), "VNTAdmin");
    settings.databaseName = options.Database();
    ConsoleAnswers answers;
    ApplyRunOptions(line, settings, answers);
    ConsoleInteraction console(out, err, answers);
    CVNEAdminApp application(settings, console);
    try {
        if (command == "action") return RunAction(line, application, out);
        return command == "subscribe" ? RunSubscribe(line, application, out) : RunUnsubscribe(line, application, out);
    } catch (const UserCancelled&) {
        return kAdminRunCancelled;
    }
}

int RunPropagateOperatorSites(const CommandLine& line, const DatabaseOptions& options, std::ostream& out,
                              std::ostream& err) {
    AdminRunSettings settings;
    settings.connection = options.Settings(options.Database(), "VNTAdmin");
    settings.databaseName = options.Database();
    ConsoleAnswers answers;
    ApplyRunOptions(line, settings, answers);
    if (!answers.siteKeyFile) throw UsageError("propagate-operator-sites needs --site-key FILE");
    ConsoleInteraction console(out, err, answers);
    CVNEAdminApp application(settings, console);
    std::unique_ptr<DatabaseConnection> connection = application.ConnectToDatabase(true, true);
    application.CheckDatabaseVersion(*connection);
    application.CheckMasterDatabase(*connection);
    application.PropagateAllOperatorSites(*connection, *answers.siteKeyFile);
    out << "Every operator site is propagated.\n";
    return kAdminRunSucceeded;
}
