#pragma once
// VNTAdmin setup: a server's whole installation in one run, after the
// package is installed: the ODBC data source, the password files, the
// settings, the reporting database, the certificates, the masthead, the
// action site's configuration, the installer flow and the services' start.
// Run again, it changes nothing that is set: each step looks first and says
// what it kept. README.md (this folder) lists the options.

#include <ostream>

#include "Sharewell/CommandLine/CommandLine.h"

int RunSetupCommand(const CommandLine& line, std::ostream& out, std::ostream& err);
