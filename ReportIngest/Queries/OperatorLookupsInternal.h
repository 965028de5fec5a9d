#pragma once
// The parts of OperatorLookups that only its own file and its tests use; not for
// other production code.

#include "ReportIngest/Queries/OperatorLookups.h"

// Writes the value of an ADMINFIELDS row into a new or truncated file.
// NoSuchAdminFieldException when there is no row; file errors pass on.
void WriteAdminFieldToFile(DatabaseConnection& connection, const std::string& fieldName, const FileLocation& file);

// The comparison of two version texts that CheckDBMSVersions makes.
std::uint32_t CommonDBMSMajorVersion(std::string_view sourceVersion, std::string_view localVersion);
