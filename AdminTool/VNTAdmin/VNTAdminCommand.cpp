#include "AdminTool/VNTAdmin/VNTAdminCommand.h"

#include <algorithm>
#include <map>

#include "AdminTool/Application/AdminApplication.h"
#include "AdminTool/Application/ConsoleInteraction.h"
#include "AdminTool/VNTAdmin/CertificatesCommand.h"
#include "AdminTool/VNTAdmin/ContentCommands.h"
#include "AdminTool/VNTAdmin/RelayCommand.h"
#include "AdminTool/VNTAdmin/SetupCommand.h"
#include "AdminTool/VNTAdmin/SigningCommands.h"
#include "AdminTool/VNTAdmin/VNTAdminOptions.h"
#include "Database/Interface/DatabaseOptions.h"
#include "Sharewell/CommandLine/ToolRun.h"

namespace {

const std::string kUsage =
    std::string(
        "usage: VNTAdmin COMMAND [OPTIONS]\n"
        "       VNTAdmin /MODE [/MODE ...] [/NAME:VALUE ...] [OPTIONS]\n"
        "Installs, upgrades and maintains the server database, creates the masthead, manages operators,\n"
        "signs and propagates content.\n"
        "\n"
        "Setting up a server (as root, after the package's installation; each value not given is asked at a\n"
        "terminal, the default in brackets):\n"
        "  setup [--host NAME] [--dsn NAME | --db-host HOST [--db-port N]] --db-user NAME\n"
        "          [--db-password-file FILE] [--database NAME] [--reporting-database NAME] [--email ADDRESS]\n"
        "          [--organization NAME] --first-administrator NAME [--certificates FOLDER]\n"
        "          [--first-administrator-keys FOLDER] [--service-account NAME] [--service-password-file FILE]\n"
        "          [--root-port N] [--reports-port N] [--gather-port N] [--refresh-seconds N] [--no-start]\n"
        "      writes the data source, password files, settings, certificates, masthead and action site\n"
        "      configuration, sets up the reporting database, installs the deployment and starts the services;\n"
        "      run again, it keeps everything that is set\n"
        "  relay --parent http://HOST:PORT --masthead FILE [--root-certificate FILE] [--host NAME]\n"
        "          [--root-port N] [--no-start]\n"
        "      sets this server up as a child relay below the parent (the deployment's masthead and root\n"
        "      certificate, the parent's addresses), disables the database services and starts the root server,\n"
        "      which registers with its parent so that the parent's notifications reach the agents behind it\n"
        "\n"
        "Database commands (DATABASE: ") +
    DatabaseOptions::kUsage +
    ", the database's login;\n"
    "its password file readable only by its owner):\n"
    "  install DATABASE --masthead FILE --site-certificate FILE --site-key FILE KEY-PASSWORD\n"
    "          --first-administrator NAME --first-administrator-email ADDRESS\n"
    "          --first-administrator-password-file FILE --first-administrator-keys FOLDER\n"
    "          [--attach ARCHIVE] [--new-administrator-password-file FILE]\n"
    "      creates the database's schema, stores the deployment, publishes the action site and makes the\n"
    "      first administrator\n"
    "  upgrade DATABASE [--silent] [--yes] [--list-in-web-reports] [--create-database]\n"
    "      brings the schema to the current version (asked first); --list-in-web-reports also lists the\n"
    "      database among the web-reports server's databases when it is not listed there yet;\n"
    "      --create-database creates the database when it does not exist (asked first)\n"
    "  join DATABASE --masthead FILE --server-dns NAME --server-url URL --master-server HOST[,PORT]\n"
    "          [--master-database NAME] [--master-driver NAME] --master-user NAME --master-password-file FILE\n"
    "      creates this server's database as a further server of a replicated deployment\n"
    "  detach DATABASE [--yes]                  closes the database to connections, its data kept\n"
    "  delete-all-tables DATABASE [--yes]       deletes every row of the content tables\n"
    "  clear-computer-data DATABASE [--yes]     deletes every result and marks every computer deleted\n"
    "  reset-epoch DATABASE [--yes]             sets the database epoch to now\n"
    "  find-invalid-signatures DATABASE [--resign --site-key FILE KEY-PASSWORD] [--yes]\n"
    "  propagate-operator-sites DATABASE --site-key FILE KEY-PASSWORD\n"
    "  create-user NAME DATABASE --email ADDRESS --user-password-file FILE --keys-output FOLDER\n"
    "          [--master] [--custom-content] [--unmanaged-assets All|None|ScanPoint] [--key-length BITS]\n"
    "          --site-key FILE KEY-PASSWORD\n"
    "  edit-user NAME DATABASE --email ADDRESS [--custom-content] [--unmanaged-assets ...] --site-key FILE\n"
    "          KEY-PASSWORD\n"
    "  delete-user NAME DATABASE --site-key FILE KEY-PASSWORD\n"
    "  masthead --site-certificate FILE --site-key FILE KEY-PASSWORD --output FILE [--port N]\n"
    "          [--gathering-interval NAME] [--action-lock-controller console|client|nobody]\n"
    "          [--initial-action-lock locked|unlocked|MINUTES] [--exempt-url URL]\n"
    "      writes a new masthead (the site certificate file: the site certificate, then its authority)\n"
    "\n"
    "\n"
    "Content commands (SIGNER: --operator NAME --key FILE --certificate FILE KEY-PASSWORD, an operator\n"
    "with its own key and certificate, or --site-key FILE KEY-PASSWORD for the master action site):\n"
    "  action DATABASE SIGNER --name TITLE --script FILE [--relevance EXPRESSION]\n"
    "      writes, signs and propagates an action (relevance \"true\" unless given)\n"
    "  subscribe DATABASE --masthead FILE --site-key FILE KEY-PASSWORD\n"
    "      subscribes the deployment to the content site of the masthead\n"
    "  unsubscribe DATABASE --site-url URL --site-key FILE KEY-PASSWORD\n"
    "      unsubscribes the deployment from the content site of the gather URL\n"
    "  resign DATABASE --site-key FILE KEY-PASSWORD   signs again whatever no longer verifies\n"
    "\n"
    "Signing commands:\n"
    "  certificates --host NAME --output FOLDER [--organization NAME] [--email ADDRESS] [--days N] [--replace]\n"
    "      makes the deployment's root, authority and site certificate (naming Server:NAME) with their keys;\n"
    "      files that exist are kept unless --replace (organization Vantrel, e-mail admin@NAME, 3650 days\n"
    "      unless given)\n"
    "  certificates --content-site --organization NAME --email ADDRESS --output FOLDER [--days N] [--replace]\n"
    "      the same chain for a content site's publisher: the site certificate names no server\n"
    "  operator-certificate --site-certificate FILE --site-key FILE KEY-PASSWORD --name NAME\n"
    "          --database-name NAME --serial N [--administrator] --new-key-password-file FILE\n"
    "          --key-output FILE --certificate-output FILE\n"
    "  sign --certificate FILE --key FILE KEY-PASSWORD --input FILE --output FILE\n"
    "  revoke --certificate FILE --issuer-certificate FILE --issuer-key FILE KEY-PASSWORD\n"
    "          --revocation-store FILE\n"
    "  propagate DATABASE --operator DBNAME (--key FILE --certificate FILE | --site-key FILE) KEY-PASSWORD\n"
    "          [--revocation-store FILE] [--custom-site NAME ...]\n"
    "      propagates the operator's site and the custom sites named, signed with the operator's own key\n"
    "      and certificate (an operator signs the custom sites it owns or writes) or the site key\n"
    "  operator-site DATABASE --operator DBNAME --certificate FILE --site-key FILE KEY-PASSWORD\n"
    "  custom-site DATABASE --name NAME --operator DBNAME --certificate FILE [--description TEXT]\n"
    "          [--readable-by-all] --site-key FILE KEY-PASSWORD --certificate-output FILE\n"
    "  custom-site-writer DATABASE --name NAME --operator DBNAME --certificate FILE [--owner]\n"
    "          --site-key FILE KEY-PASSWORD --certificate-output FILE\n"
    "\n"
    "KEY-PASSWORD: --key-password-file FILE (readable only by its owner) or --key-password-fd N; at a\n"
    "terminal the password is asked for without echo when neither is given.\n"
    "--yes confirms what a run would ask before changing data; --quiet leaves out progress lines and\n"
    "notes (warnings and errors still show).\n"
    "\n"
    "The installers' form takes the mode words /installerui, /upgrade, /silentupgrade, /quietdetach,\n"
    "/deletealltables, /clearcomputerdata, /mastheadCreationUI, /propagateAllOperatorSites,\n"
    "/findInvalidSignatures, /resignInvalidSignatures, /isReplicated, /resetDatabaseEpoch and the\n"
    "parameters /dsn: /username: /password: /dbname: /trytoattach: /mastheadLocation: /createUser:\n"
    "/deleteUser: /editUser: /userPassword: /userEmail: /unmanagedAssetPrivilege: /userKeysOutputFolder:\n"
    "/masterOp: /customContent: /sitePassword: /sitePvkFile: /keyLength: /databaseDNS: /serverURL:\n"
    "(a password given there can be read by other users; VNTAdmin warns). The options above answer\n"
    "what the run asks.\n"
    "\n"
    "Exit status: 0 done, 1 a failure, 2 a usage error, 3 cancelled or not confirmed (nothing changed).\n";

bool IsSlashArgument(const std::string& argument) { return argument.size() > 1 && argument[0] == '/'; }

// Whether the arguments use the installers' form: a "/" word that is not the
// value of an option (a path given to --masthead, say).
bool UsesInstallersForm(const std::vector<std::string>& arguments) {
    const CommandLineGrammar grammar = VNTAdminGrammar();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--") return false;
        if (std::find(grammar.values.begin(), grammar.values.end(), arguments[i]) != grammar.values.end()) {
            ++i;
        } else if (IsSlashArgument(arguments[i])) {
            return true;
        }
    }
    return false;
}

// The installers' form as one command-line text, a value with a blank quoted
// as the scanner reads it.
std::string JoinSlashArguments(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        if (!text.empty()) text += ' ';
        const std::size_t separator = argument.find_first_of(":=");
        if (argument.find(' ') != std::string::npos && separator != std::string::npos &&
            argument.find('"') == std::string::npos) {
            text += argument.substr(0, separator + 1) + "\"" + argument.substr(separator + 1) + "\"";
        } else {
            text += argument;
        }
    }
    return text;
}

// The run-mode commands and the mode members they set.
const std::map<std::string, void (*)(AdminRunSettings&)>& RunModeCommands() {
    static const std::map<std::string, void (*)(AdminRunSettings&)> commands = {
        {"install", [](AdminRunSettings& s) { s.installer = true; }},
        {"upgrade", [](AdminRunSettings& s) { s.installer = s.upgradeOnly = s.confirmUpgrade = true; }},
        {"join", [](AdminRunSettings& s) { s.installer = s.replicated = true; }},
        {"detach", [](AdminRunSettings& s) { s.quietDetach = true; }},
        {"delete-all-tables", [](AdminRunSettings& s) { s.deleteAllTables = true; }},
        {"clear-computer-data", [](AdminRunSettings& s) { s.clearComputerData = true; }},
        {"reset-epoch", [](AdminRunSettings& s) { s.resetDatabaseEpoch = true; }},
        {"find-invalid-signatures", [](AdminRunSettings& s) { s.findInvalidSignatures = true; }},
        {"resign", [](AdminRunSettings& s) { s.findInvalidSignatures = s.resignInvalidSignatures = true; }},
        {"masthead", [](AdminRunSettings& s) { s.mastheadCreation = true; }},
        {"create-user", [](AdminRunSettings& s) { s.createUser = true; }},
        {"edit-user", [](AdminRunSettings& s) { s.editUser = true; }},
        {"delete-user", [](AdminRunSettings& s) { s.deleteUser = true; }},
    };
    return commands;
}

// Runs the application with the settings; the console answers the run.
int RunApplication(AdminRunSettings settings, const CommandLine& line, std::ostream& out, std::ostream& err,
                   bool confirmDetach, bool confirmed = false, const AdminWindowsFactory& windows = {}) {
    ConsoleAnswers answers;
    ApplyRunOptions(line, settings, answers);
    if (confirmed) answers.assumeYes = true;
    ConsoleInteraction console(out, err, answers);
    // The silent and quiet runs of installation scripts never open a window,
    // even where a display is at hand: nobody may be there to answer it.
    const bool unattended = settings.silent || settings.quietDetach;
    std::unique_ptr<AdminInteraction> window = windows && !unattended ? windows(out, err, answers) : nullptr;
    AdminInteraction& interaction = window ? *window : static_cast<AdminInteraction&>(console);
    if (confirmDetach && ChooseAdminRunMode(settings) == AdminRunMode::DetachDatabase) {
        AdminMessage question;
        question.text =
            "Are you sure you want to detach the database? It stays closed to connections until it is "
            "installed again.";
        question.buttons = AdminButtons::YesNo;
        question.confirmsChange = true;
        if (interaction.ShowMessage(question) != AdminAnswer::Yes) return kAdminRunCancelled;
    }
    const AdminRunMode mode = ChooseAdminRunMode(settings);
    if ((mode == AdminRunMode::CreateUser || mode == AdminRunMode::EditUser || mode == AdminRunMode::DeleteUser) &&
        settings.siteKeyPassword.empty()) {
        settings.siteKeyPassword = ReadSecret(answers.siteKeyPassword).value_or("");
    }
    std::optional<FileLocation> revocationList;
    if (const auto store = line.Get("--revocation-store")) revocationList = FileLocation(*store);
    CVNEAdminApp application(std::move(settings), interaction, revocationList);
    return application.InitInstance();
}

int RunCommandForm(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const CommandLine line(arguments, VNTAdminGrammar());
    if (line.Operands().empty()) throw UsageError("a command is needed");
    const std::string& command = line.Operands()[0];
    const bool userCommand = command == "create-user" || command == "edit-user" || command == "delete-user";
    if (line.Operands().size() != (userCommand ? 2u : 1u)) {
        throw UsageError(userCommand ? command + " needs the operator's name" : "one command is needed");
    }
    CheckDatabasePasswordFile(line);
    // Making the certificates opens no database and reads no key.
    if (command == "certificates") return RunCertificatesCommand(line, out);
    // The setup reads its login from options of its own.
    if (command == "setup") return RunSetupCommand(line, out, err);
    if (command == "relay") return RunRelayCommand(line, out, err);
    const DatabaseOptions options(line);
    if (std::optional<int> status = RunSigningCommand(command, line, options, out)) return *status;
    if (std::optional<int> status = RunContentCommand(command, line, options, out, err)) return *status;
    if (command == "propagate-operator-sites") return RunPropagateOperatorSites(line, options, out, err);
    const auto mode = RunModeCommands().find(command);
    if (mode == RunModeCommands().end()) throw UsageError("unknown command " + command);
    AdminRunSettings settings;
    mode->second(settings);
    if (userCommand) settings.operatorName = line.Operands()[1];
    // Writing a masthead signs a file and reads no database: it needs no
    // database server named.
    if (command != "masthead") settings.connection = options.Settings(options.Database(), "VNTAdmin");
    settings.databaseName = options.Database();
    // Asking for re-signing is its own confirmation.
    return RunApplication(std::move(settings), line, out, err, true, command == "resign");
}

int RunInstallersForm(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                      const AdminWindowsFactory& windows) {
    std::vector<std::string> words;
    std::vector<std::string> options;
    const CommandLineGrammar grammar = VNTAdminGrammar();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const bool takesValue =
            std::find(grammar.values.begin(), grammar.values.end(), arguments[i]) != grammar.values.end();
        if (takesValue && i + 1 < arguments.size()) {
            options.push_back(arguments[i]);
            options.push_back(arguments[++i]);
        } else {
            (IsSlashArgument(arguments[i]) ? words : options).push_back(arguments[i]);
        }
    }
    const CommandLine line(options, VNTAdminGrammar());
    if (!line.Operands().empty()) throw UsageError("unknown argument " + line.Operands()[0]);
    CheckDatabasePasswordFile(line);
    AdminRunSettings settings = ParseAdminArguments(JoinSlashArguments(words));
    for (const char* name : {"--dsn", "--driver", "--database", "--user", "--password-file"}) {
        if (line.Has(name)) {
            const DatabaseOptions database(line);
            settings.connection = database.Settings(database.Database(), "VNTAdmin");
            settings.databaseName = database.Database();
            break;
        }
    }
    return RunApplication(std::move(settings), line, out, err, false, false, windows);
}

}  // namespace

int RunVNTAdmin(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                const AdminWindowsFactory& windows) {
    return RunTool({"VNTAdmin", kUsage}, arguments, out, err, [&](const std::vector<std::string>& given) {
        if (UsesInstallersForm(given) || (given.empty() && windows)) {
            return RunInstallersForm(given, out, err, windows);
        }
        return RunCommandForm(given, out, err);
    });
}
