/*
 * Tests the parser and the statement splitter on short literal scripts, then checks that the real
 * definitions, the object list and the specifications built from them agree with each other. The
 * comparisons are on text and counts, and the tests open no database connection themselves.
 */
#include <gtest/gtest.h>

#include "Database/Schema/SchemaObjectList.h"
#include "Database/Schema/SchemaScripts.h"
#include "Database/Schema/SchemaScriptsInternal.h"
#include "Database/Schema/SchemaWriter.h"
#include "Database/Schema/SchemaWriterInternal.h"

// {verb} comes through unchanged because no base has that name; the separator line also stays, as
// splitting is a later step.
TEST(DatabaseSchemaScripts, ParsesSectionsByNameInLowerCase) {
    std::map<std::string, std::string> definitions;
    ParseSchemaScript(
        "-- file comment\n-- object: First_Table\nCREATE TABLE a (x int)\n---\nGRANT x\n\n"
        "-- object: fn_Two\n{verb} FUNCTION b() RETURNS int AS $$ SELECT 1 $$ LANGUAGE sql\n",
        definitions);
    ASSERT_EQ(definitions.size(), 2u);
    EXPECT_EQ(definitions.at("first_table"), "CREATE TABLE a (x int)\n---\nGRANT x");
    EXPECT_EQ(definitions.at("fn_two"), "{verb} FUNCTION b() RETURNS int AS $$ SELECT 1 $$ LANGUAGE sql");
}

// Two entries are expected, not three: a base is put into the views but is no object itself.
TEST(DatabaseSchemaScripts, ABaseStandsForItsNameInTheSectionsAfterIt) {
    std::map<std::string, std::string> definitions;
    ParseSchemaScript(
        "-- base: rows\nSELECT a, kind FROM t\n\n"
        "-- object: View_A\n{verb} VIEW v_a AS SELECT a FROM ({rows}) b WHERE kind = 1\n"
        "-- object: view_b\n{verb} VIEW v_b AS SELECT a FROM ({rows}) b WHERE kind = 2\n",
        definitions);
    ASSERT_EQ(definitions.size(), 2u);
    EXPECT_EQ(definitions.at("view_a"), "{verb} VIEW v_a AS SELECT a FROM (SELECT a, kind FROM t) b WHERE kind = 1");
    EXPECT_EQ(definitions.at("view_b"), "{verb} VIEW v_b AS SELECT a FROM (SELECT a, kind FROM t) b WHERE kind = 2");
}

// The names differ only in case and collide because keys are folded to lower case.
TEST(DatabaseSchemaScripts, RefusesAnObjectDefinedTwice) {
    std::map<std::string, std::string> definitions;
    EXPECT_THROW(ParseSchemaScript("-- object: A\nx\n-- object: a\ny\n", definitions), SchemaObjectDefinedTwice);
}

// Three lines are separators here, among them the one with a trailing space. They leave an empty
// piece in the middle and another at the end, both dropped, so two statements remain.
TEST(DatabaseSchemaScripts, SplitsStatementsAtSeparatorLinesOnly) {
    const auto statements = SplitSchemaStatements("A\n--- \n\n---\nB -- c\n---x\nC\n---\n");
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[0], "A");
    EXPECT_EQ(statements[1], "B -- c\n---x\nC");
}

TEST(DatabaseSchemaScripts, EveryDefinitionBelongsToTheListAndRoutinesUseTheVerbPlaceholder) {
    std::set<std::string> listed;
    for (const auto& entry : GetSchemaObjectList()) {
        std::string lower(entry.name);
        for (auto& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // The insert fails if two entries of the list differ only in case.
        EXPECT_TRUE(listed.insert(lower).second) << entry.name;
    }
    // Covers one direction only; the next test checks that each listed object has a definition.
    for (const auto& [name, text] : GetSchemaDefinitions()) {
        EXPECT_TRUE(listed.count(name)) << name << " is defined but not in the writer's list";
    }
    for (const auto& specification : BuildSchemaSpecifications()) {
        const bool routineOrView = specification.isView || specification.isFunction || specification.isProcedure;
        EXPECT_EQ(specification.createText.find("{verb}"), std::string::npos) << specification.name;
        if (routineOrView) {
            // rfind with position 0 can match only at the start, which makes it a prefix test.
            EXPECT_EQ(specification.createText.rfind("CREATE ", 0), 0u) << specification.name;
            EXPECT_EQ(specification.alterText.rfind("CREATE OR REPLACE ", 0), 0u) << specification.name;
        } else {
            EXPECT_TRUE(specification.alterText.empty()) << specification.name;
        }
    }
}

TEST(DatabaseSchemaScripts, EveryListedObjectHasADefinition) {
    // Comparing with an empty vector makes a failure print the missing names.
    EXPECT_EQ(MissingSchemaDefinitions(), std::vector<std::string>());
    EXPECT_EQ(BuildSchemaSpecifications().size(), GetSchemaObjectList().size());
}
