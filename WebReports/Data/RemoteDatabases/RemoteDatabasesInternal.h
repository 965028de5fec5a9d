#pragma once
// The parts of RemoteDatabases that only its own file and its tests use; not for
// other production code.

#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"

std::string RemoteDatabaseKeyPath(const std::string& databaseName);
// The shell command that switches the database on: vntreg set "HKLM\...\<name>" Disable REG_SZ 0.
std::string EnableDatabaseCommand(const std::string& databaseName);
