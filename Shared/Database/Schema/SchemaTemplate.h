#pragma once
// A schema template: a database of the private instance in which the schema
// writer ran once for a whole test run, so that each database test copies it
// (CREATE DATABASE ... TEMPLATE, a fraction of a second) instead of running
// the writer (several seconds). CTest makes it before the tests and drops it
// after them (the vnt_schema_template fixture); its name stands in the file
// schema-template.txt of the build folder meanwhile. Without that file the
// tests run the writer themselves.

#include <string>

// The template of the current test run, or "" when there is none.
std::string CurrentSchemaTemplate();

// The file that names the template: schema-template.txt in the build folder.
std::string SchemaTemplateNameFile();

// Makes a new template with the schema of this build and names it in the
// file; drops templates of earlier runs that were left behind a day ago.
void CreateSchemaTemplate();

// Drops the template the file names and removes the file.
void DropSchemaTemplate();
