#pragma once
// The options every VNTAdmin command reads the same way: the grammar of the
// whole command line, the key password (a file only its owner reads, a
// descriptor, or the terminal), and the run settings and console answers of
// the run modes.

#include <string>

#include "AdminTool/Application/AdminRunSettings.h"
#include "AdminTool/Application/ConsoleInteraction.h"
#include "Database/Interface/DatabaseOptions.h"
#include "Sharewell/CommandLine/CommandLine.h"

CommandLineGrammar VNTAdminGrammar();

// The password of the key the command names: --key-password-file FILE,
// --key-password-fd N, else asked at the terminal; UsageError without any.
std::string RequireKeyPassword(const CommandLine& line);
SecretSource KeyPasswordSource(const CommandLine& line);

// The database password file of the options must be readable by its owner
// only; an ExceptionPL names it otherwise.
void CheckDatabasePasswordFile(const CommandLine& line);

// Fills the run settings' connection and operator fields and the console's
// answers from the options (the installers' "/" words come first, the
// options after them win where both speak).
void ApplyRunOptions(const CommandLine& line, AdminRunSettings& settings, ConsoleAnswers& answers);
