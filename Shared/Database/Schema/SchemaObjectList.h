#pragma once
// The fixed, ordered list of the server database's objects: tables,
// procedures (PostgreSQL functions callable with {call ...}), scalar
// functions and views, with whether each has a separate grant to the console
// role.

#include <vector>

enum class SchemaObjectKind { Table, Procedure, Function, View };

struct SchemaObjectEntry {
    const char* name;  // as the callers write it; PostgreSQL folds it to lower case
    SchemaObjectKind kind;
    bool separateGrant;  // a GRANT to vnt_console_user runs after the create or redefine
};

const std::vector<SchemaObjectEntry>& GetSchemaObjectList();
