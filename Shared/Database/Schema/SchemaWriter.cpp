/*
 * Brings a server database to the current schema over one ODBC connection. The list of schema
 * objects fixes the order, and each entry is joined by its lower-cased name with its definition
 * text to give the statements that create, redefine and grant it. WriteSchema first installs what
 * those statements lean on (console role, citext, row versions, application locks), then reads the
 * existing names from the PostgreSQL catalogue and decides per entry whether to create, redefine
 * or skip. Names are compared in lower case throughout, because PostgreSQL folds unquoted names
 * that way. Failures travel as ODBCException, and only a few named cases are caught here.
 */
#include "Database/Schema/SchemaWriter.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Locks/ApplicationLocks.h"
#include "Database/RowVersion/RowVersionScheme.h"
#include "Database/Schema/RowVersionHook.h"
#include "Database/Schema/SchemaObjectList.h"
#include "Database/Schema/SchemaScripts.h"
#include "Database/Schema/SchemaText.h"
#include "Database/Schema/SchemaWriterInternal.h"

namespace {

using schema_text::QuoteLiteral;
using schema_text::ToLower;

// Turns one stored definition into either its creating or its redefining form: "{verb} VIEW a"
// with "CREATE OR REPLACE" gives "CREATE OR REPLACE VIEW a". A text without the placeholder comes
// back unchanged.
std::string ReplaceVerb(const std::string& definition, const std::string& verb) {
    static const std::string placeholder = "{verb}";
    std::string text = definition;
    // The search goes on behind the inserted verb, so inserted text is never searched again and
    // the loop must end.
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + verb.size())) {
        text.replace(at, placeholder.size(), verb);
    }
    return text;
}

// Runs every statement of a text, one statement handle each.
void ExecuteStatements(DatabaseConnection& connection, const std::string& text) {
    // The statements run in text order. The first one that throws ends the loop, and what ran
    // before it is not undone here.
    for (const auto& statement : SplitSchemaStatements(text)) {
        ExecuteSQLStatement(connection.GetODBCHandle(), statement);
    }
}

// Redefines an existing routine. A routine whose result type changed cannot
// be replaced (SQLSTATE 42P13), so it is dropped and made anew.
void RedefineRoutine(DatabaseConnection& connection, const DBTableSpecification& specification) {
    try {
        ExecuteStatements(connection, specification.alterText);
    } catch (const ODBCException& failure) {
        // Any other failure, such as a missing column, goes on to the caller with the old routine
        // still in place.
        if (failure.GetSQLState() != "42P13") throw;
        // Without an argument list PostgreSQL accepts the name only while it is unique in the
        // schema. The drop also takes the routine's grants with it, so the caller has to grant
        // again afterwards.
        ExecuteSQLStatement(connection.GetODBCHandle(), "DROP ROUTINE " + specification.name);
        ExecuteStatements(connection, specification.createText);
    }
}

// Appends the first result column of a query to names, row by row. Earlier content of names is
// kept; ODBC counts columns from 1.
void ListFirstColumn(DatabaseConnection& connection, const std::string& sql, std::vector<std::string>& names) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect(sql);
    while (statement.Fetch()) {
        std::string name;
        statement.GetStringData(1, name);
        names.push_back(name);
    }
}

// The connection's current schema as a quoted identifier.
std::string QueryCurrentSchema(DatabaseConnection& connection) {
    std::vector<std::string> names;
    // quote_ident lets the name be pasted into the ALTER ROUTINE text as it is: a schema called
    // Main arrives as "Main" in double quotes, while public stays bare.
    ListFirstColumn(connection, "select quote_ident(current_schema())", names);
    return names.empty() ? std::string("public") : names.front();
}

}  // namespace

// Keeps the order of the object list, which WriteSchema relies on to have tables in place before
// the views that read them.
std::vector<DBTableSpecification> BuildSchemaSpecifications() {
    const auto& definitions = GetSchemaDefinitions();
    std::vector<DBTableSpecification> specifications;
    for (const auto& entry : GetSchemaObjectList()) {
        const auto found = definitions.find(ToLower(entry.name));
        // An entry without a definition is passed over silently; MissingSchemaDefinitions reports
        // exactly these names.
        if (found == definitions.end()) {
            continue;
        }
        DBTableSpecification specification;
        specification.name = entry.name;
        specification.createText = ReplaceVerb(found->second, "CREATE");
        switch (entry.kind) {
            case SchemaObjectKind::Table:
                // Without separateGrant the grant text stays empty, and the writer then runs no
                // grant of its own for the table.
                if (entry.separateGrant) {
                    specification.grantText = std::string("GRANT SELECT ON ") + entry.name + " TO " + kConsoleRoleName;
                }
                break;
            case SchemaObjectKind::View:
                specification.isView = true;
                specification.alterText = ReplaceVerb(found->second, "CREATE OR REPLACE");
                specification.grantText = std::string("GRANT SELECT ON ") + entry.name + " TO " + kConsoleRoleName;
                break;
            case SchemaObjectKind::Procedure:
            case SchemaObjectKind::Function: {
                (entry.kind == SchemaObjectKind::Procedure ? specification.isProcedure : specification.isFunction) =
                    true;
                // PostgreSQL lets everybody execute a new routine; only the
                // grants listed with each routine may apply.
                const std::string revoke = std::string("\n---\nREVOKE ALL ON ROUTINE ") + entry.name + " FROM PUBLIC";
                // The "---" line parts the REVOKE from the definition, so it runs as a statement
                // of its own. It belongs to both texts, since a routine that is dropped and made
                // anew starts with PostgreSQL's default rights again.
                specification.createText += revoke;
                specification.alterText = ReplaceVerb(found->second, "CREATE OR REPLACE") + revoke;
                if (entry.separateGrant) {
                    specification.grantText =
                        std::string("GRANT EXECUTE ON ROUTINE ") + entry.name + " TO " + kConsoleRoleName;
                }
                break;
            }
        }
        specifications.push_back(std::move(specification));
    }
    return specifications;
}

// Uses the same lower-case lookup as BuildSchemaSpecifications, so the two results together cover
// the whole list. Names come back in list order and in the list's spelling.
std::vector<std::string> MissingSchemaDefinitions() {
    const auto& definitions = GetSchemaDefinitions();
    std::vector<std::string> missing;
    for (const auto& entry : GetSchemaObjectList()) {
        if (definitions.count(ToLower(entry.name)) == 0) {
            missing.emplace_back(entry.name);
        }
    }
    return missing;
}

void ListDatabaseTables(DatabaseConnection& connection, std::vector<std::string>& names) {
    // The catalogue lists every table, also one this login may not read
    // (information_schema would hide it, and the table would count as missing).
    ListFirstColumn(connection,
                    "select relname from pg_catalog.pg_class where relnamespace = current_schema()::regnamespace "
                    "and relkind in ('r', 'p', 'v', 'm', 'f')",
                    names);
}

// The kinds 'f' and 'p' leave out aggregates and window functions. An overloaded name is listed
// once per overload.
void ListDatabaseRoutines(DatabaseConnection& connection, std::vector<std::string>& names) {
    ListFirstColumn(connection,
                    "select proname from pg_catalog.pg_proc where pronamespace = current_schema()::regnamespace "
                    "and prokind in ('f', 'p')",
                    names);
}

// Only quotes are escaped, so % and _ keep their LIKE meaning: "a_b" finds a_b and also axb. One
// fetched row is enough for true.
bool TableExists(DatabaseConnection& connection, const std::string& pattern) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect(
        "select relname from pg_catalog.pg_class where relnamespace = current_schema()::regnamespace "
        "and relkind in ('r', 'p', 'v', 'm', 'f') AND lower(relname) like lower(" +
        QuoteLiteral(pattern) + ")");
    return statement.Fetch();
}

void RunRestoreCheck(DatabaseConnection& connection) {
    ExecuteSQLStatement(connection.GetODBCHandle(), "select fixDatabaseIfRestored()");
}

// Roles belong to the whole PostgreSQL server, not to one database, so the role may stem from work
// on another one. If it could not be created and does not exist, the first GRANT that names it
// fails instead.
void CreateConsoleRole(DatabaseConnection& connection) {
    try {
        ExecuteSQLStatement(
            connection.GetODBCHandle(),
            std::string("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = '") +
                kConsoleRoleName + "') THEN CREATE ROLE " + kConsoleRoleName + " NOLOGIN; END IF; END $$");
    } catch (const ODBCException&) {
        // The role may exist already, or be made by an administrator.
    }
}

int WriteSchema(DatabaseConnection& connection, StatusUpdater& status) {
    CreateConsoleRole(connection);
    // Names, URLs and site names are compared without regard to case (citext).
    ExecuteSQLStatement(connection.GetODBCHandle(), "CREATE EXTENSION IF NOT EXISTS citext");
    // The row versions of the Sequence columns and database_timestamp().
    InstallRowVersionScheme(connection.GetODBCHandle());
    // sp_getapplock and sp_releaseapplock of the site and replication locks.
    InstallApplicationLocks(connection.GetODBCHandle());
    CreateConsoleRole(connection);
    // Operators may update some columns themselves (LastLoginTime, ...): the
    // row-version trigger then draws from the counter with their rights.
    ExecuteSQLStatement(connection.GetODBCHandle(),
                        std::string("GRANT USAGE ON SEQUENCE rowversion_counter TO ") + kConsoleRoleName);
    status.SetStatus("Updating all database tables...\n");

    const auto specifications = BuildSchemaSpecifications();

    // The catalogue is read once, before the loop. An object made during the loop does not change
    // how later entries are judged.
    std::vector<std::string> tables;
    std::vector<std::string> routines;
    ListDatabaseTables(connection, tables);
    ListDatabaseRoutines(connection, routines);
    std::set<std::string> allObjects;
    std::set<std::string> routineNames;
    // The tables that have a row-version column already.
    std::vector<std::string> stampedList;
    // Only ordinary tables with a live bigint column named sequence count. A view that bears a
    // table's name is therefore left out and never gets the triggers.
    ListFirstColumn(connection,
                    "select lower(c.relname) from pg_catalog.pg_class c join pg_catalog.pg_attribute a on "
                    "a.attrelid = c.oid where c.relnamespace = current_schema()::regnamespace and c.relkind = 'r' "
                    "and a.attname = 'sequence' and a.atttypid = 'pg_catalog.int8'::pg_catalog.regtype "
                    "and a.attnum > 0 and not a.attisdropped",
                    stampedList);
    const std::set<std::string> stampedTables(stampedList.begin(), stampedList.end());
    for (const auto& name : tables) {
        allObjects.insert(ToLower(name));
    }
    for (const auto& name : routines) {
        allObjects.insert(ToLower(name));
        routineNames.insert(ToLower(name));
    }

    // A routine granted to the console role runs with its owner's rights, as
    // the original server's ownership chaining let it write tables that the
    // operators may only read; its search path is fixed to this schema.
    const std::string schema = QueryCurrentSchema(connection);
    // CREATE OR REPLACE resets the security mode and settings of a routine, so this has to follow
    // every redefinition too. A routine without grant text keeps running with its caller's rights.
    // Naming pg_temp last matters: left out, PostgreSQL would search temporary tables first, and
    // they could stand in for the schema's own.
    auto runGrant = [&](const DBTableSpecification& specification) {
        if (specification.grantText.empty()) {
            return;
        }
        ExecuteStatements(connection, specification.grantText);
        if (specification.isProcedure || specification.isFunction) {
            ExecuteSQLStatement(
                connection.GetODBCHandle(),
                "ALTER ROUTINE " + specification.name + " SECURITY DEFINER SET search_path = " + schema + ", pg_temp");
        }
    };

    for (const auto& specification : specifications) {
        const std::string key = ToLower(specification.name);
        const bool isRoutine = specification.isProcedure || specification.isFunction;
        if (allObjects.count(key) == 0) {
            status.LogMessage("Creating " + specification.name + " table.\n");
            ExecuteStatements(connection, specification.createText);
            if (!isRoutine && !specification.isView && HasRowVersionColumn(specification.name)) {
                AttachRowVersionScheme(connection, specification.name);
            }
            // Also taken by a routine entry whose name belongs only to a table or view. It is then
            // logged as an existing table and not created.
            runGrant(specification);
        } else if (!isRoutine || routineNames.count(key) == 0) {
            if (!specification.isView) {
                status.LogMessage("Table " + specification.name + " already exists, skipping.\n");
                // The row versions in their current form (an earlier one
                // stamped inserts row by row).
                if (HasRowVersionColumn(specification.name) && stampedTables.count(key) != 0)
                    AttachRowVersionScheme(connection, specification.name);
            } else if (specification.alterText.empty()) {
                status.LogMessage("View " + specification.name + " already exists, skipping.\n");
            } else {
                status.LogMessage("Updating view " + specification.name + ".\n");
                ExecuteStatements(connection, specification.alterText);
                runGrant(specification);
            }
        } else if (specification.alterText.empty()) {
            status.LogMessage("Procedure " + specification.name + " already exists, skipping.\n");
        } else {
            status.LogMessage("Updating procedure " + specification.name + ".\n");
            RedefineRoutine(connection, specification);
            // Needed after both ways of redefining: a drop lost the grant, and a replacement lost
            // SECURITY DEFINER and the search path.
            runGrant(specification);
        }
    }
    return 0;
}
