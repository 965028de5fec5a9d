#include "AdminTool/VNTAdmin/ContentCommands.h"

#include "AdminTool/Application/AdminApplication.h"
#include "AdminTool/Application/ConsoleInteraction.h"
#include "AdminTool/VNTAdmin/VNTAdminOptions.h"
#include "Sharewell/CommandLine/ToolRun.h"

std::optional<int> RunContentCommand(const std::string& /*command*/, const CommandLine& /*line*/,
                                     const DatabaseOptions& /*options*/, std::ostream& /*out*/, std::ostream& /*err*/) {
    return std::nullopt;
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
