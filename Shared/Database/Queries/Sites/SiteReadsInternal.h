#pragma once
// The parts of SiteReads that only its own file and its tests use; not for
// other production code.

#include "Database/Queries/Sites/SiteReads.h"

std::map<std::string, std::string> GetAllAdminFields(DatabaseConnection& connection);
