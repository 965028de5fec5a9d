#pragma once
// The commands that sign, issue certificates, revoke and propagate from the
// command line: masthead, operator-certificate, sign, revoke, propagate,
// operator-site, custom-site and custom-site-writer.

#include <optional>
#include <ostream>
#include <string>

#include "Database/Interface/DatabaseOptions.h"
#include "Sharewell/CommandLine/CommandLine.h"

// The command's exit status; nothing for a command that is not one of these.
std::optional<int> RunSigningCommand(const std::string& command, const CommandLine& line,
                                     const DatabaseOptions& options, std::ostream& out);
