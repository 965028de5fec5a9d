#pragma once
// VNTAdmin's command line (the usage text, VNTAdminCommand.cpp, has it
// whole): a command with options, or the installers' form of "/" mode words
// and "/name:value" parameters (AdminRunSettings.h), which the options may
// complete. A run mode runs in the application (AdminApplication.h), answered
// by the console (or by the windows the program is given); the signing and
// content commands run on their own. Exit status: 0 done, 1 a failure (its
// sentence on the error stream), 2 a usage error, 3 cancelled or not
// confirmed.

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AdminTool/Application/AdminInteraction.h"
#include "AdminTool/Application/ConsoleInteraction.h"

// The tool's windows, when the program has them: they answer a run without a
// command (the installers' "/" form, or no argument at all: the main
// dialog). Given the console's answers of the options, for what the windows
// do not ask.
using AdminWindowsFactory = std::function<std::unique_ptr<AdminInteraction>(std::ostream& out, std::ostream& err,
                                                                            const ConsoleAnswers& answers)>;

int RunVNTAdmin(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                const AdminWindowsFactory& windows = {});
