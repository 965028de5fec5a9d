#pragma once
// The command line that the schema set-up tools share: the database options,
// "--create-database [--admin-database NAME]" and the tool's own options.

#include <string>
#include <vector>

#include "Database/Interface/DatabaseOptions.h"
#include "Sharewell/CommandLine/CommandLine.h"

// The usage words of the shared options after DatabaseOptions::kUsage,
// without a line end.
inline constexpr const char kCreateDatabaseUsage[] = "[--create-database [--admin-database NAME]]";

// The grammar: the database options, the shared ones and the tool's; no
// operands.
CommandLineGrammar DatabaseSetupGrammar(const std::vector<std::string>& flags = {},
                                        const std::vector<std::string>& values = {});

// The database the tool sets up: with --create-database it is made first,
// through a connection to the administration database (--admin-database;
// without it "postgres" when a driver is named, else the data source's own);
// UsageError when --create-database comes without --database.
std::string CreateDatabaseWhenAsked(const CommandLine& line, const DatabaseOptions& options,
                                    const std::string& application);
