#pragma once
// The replication merge functions that share one shape, as a table of rows
// and one template. Each function applies one row pulled from another server
// and returns 1 when it was applied, 0 when the local row was kept:
//
//   UPDATE the row with the key when the rule says the incoming one wins;
//   applied: RETURN 1 (after the row's own follow-up statements);
//   a row with the key exists: RETURN 0 (the local row is kept);
//   otherwise INSERT the incoming row: RETURN 1.
//
// The incoming origin columns (OriginServerID smallint, OriginSequence
// bigint, the last two parameters of every function) are stored with the row,
// so it never travels back to where it was made. The schema writer makes the
// functions from these rows like any other definition (SchemaScripts.h); the
// merges of other shapes are written out in sql/MergeProcedures.sql.

#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Base/Exceptions.h"

// A row of the table that the template cannot make a function of (an unknown
// rule, a parameter named but not declared or without a type): a fault of
// the table itself, found when the schema is written.
VNT_DECLARE_EXCEPTION(MalformedMergeProcedure, ExceptionPL);

// When the incoming row replaces the local one.
enum class MergeRule {
    NewerReport,            // ReportNumber greater
    NewerReportOrDeletion,  // the same, or the same ReportNumber deleting a live row
    NewerVersion,           // ManyVersion greater (fn_ManyVersionLessThan)
    NewerOrSameVersion,     // ManyVersion greater or equal
    DeletionOnly,           // a deletion (IsDeleted not 0) of a live row; nothing else changes it
};

struct MergeProcedure {
    // The table; the function is "replicate_" and its name in lower case.
    const char* table;
    // "Name type, ..." in call order, without the origin columns; a parameter
    // whose column is named otherwise is written "Name=Column type".
    const char* parameters;
    // The parameters that find the row, "A, B"; empty for a table of one row.
    // Texts (varchar) compare without regard to case, as their citext columns.
    const char* key;
    MergeRule rule;
    // Parameters written when the row is inserted, never changed by an update.
    const char* insertOnly = "";
    // "Column = expression" inserted beside the parameters.
    const char* insertExtra = "";
    // Statements run when an update was applied.
    const char* onApplied = "";
};

// One parameter of a row, parsed.
struct MergeParameter {
    std::string name;
    std::string column;
    std::string type;
};

const std::vector<MergeProcedure>& GetMergeProcedures();

// The function's name ("replicate_computers").
std::string MergeFunctionName(const MergeProcedure& procedure);
// Every parameter, the origin columns last.
std::vector<MergeParameter> MergeParameters(const MergeProcedure& procedure);
// The names of a comma-separated list ("A, B").
std::vector<std::string> SplitMergeNames(std::string_view list);
// The definition, with "{verb}" for the writer, as a section of a .sql file.
std::string MergeFunctionDefinition(const MergeProcedure& procedure);

// The row of a table, or none.
const MergeProcedure* FindMergeProcedure(std::string_view table);
// The merge of many rows at once, which writes what the function writes for
// each: one parameter per function parameter, each an array literal of the
// rows' values in call order, every key at most once; it stamps Sequence
// itself, so it runs with the statement stamping its rows
// (Database/RowVersion/README.md). Its result is one row: the 1-based
// positions of the rows applied, as one text of numbers separated by commas
// (NULL when none was). For the functions without insert extras or follow-up
// statements and with a key.
std::string MergeBatchStatement(const MergeProcedure& procedure);
