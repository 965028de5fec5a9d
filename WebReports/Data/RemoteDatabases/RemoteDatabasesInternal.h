#pragma once
// The parts of RemoteDatabases that only its own file and its tests use; not for
// other production code.

#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"

std::string RemoteDatabaseKeyPath(const std::string& databaseName);
