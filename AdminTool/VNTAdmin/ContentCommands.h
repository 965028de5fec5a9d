#pragma once
// The commands that write content into the action site and propagate it:
// an action from a script and a relevance, a Patchel, the subscription of a
// content site, re-signing what no longer verifies, and the propagation of
// every operator site.

#include <optional>
#include <ostream>
#include <string>

#include "Database/Interface/DatabaseOptions.h"
#include "Sharewell/CommandLine/CommandLine.h"

// The command's exit status; nothing for a command that is not one of these.
std::optional<int> RunContentCommand(const std::string& command, const CommandLine& line,
                                     const DatabaseOptions& options, std::ostream& out, std::ostream& err);
int RunPropagateOperatorSites(const CommandLine& line, const DatabaseOptions& options, std::ostream& out,
                              std::ostream& err);
