#pragma once
// Attaching a database file: PostgreSQL has no database files to attach, so
// the file is an archive of a database (pg_dump's custom format) that is
// restored into the database the connection reaches, with pg_restore.

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"

class DatabaseArchiveNotRestored : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// Restores the archive into the connection's database as the connection's
// login (the password reaches pg_restore through its environment, never its
// arguments); the objects belong to that login. DatabaseArchiveNotRestored
// when pg_restore cannot be started or fails.
void RestoreDatabaseArchive(DatabaseConnection& connection, const FileLocation& archive);
