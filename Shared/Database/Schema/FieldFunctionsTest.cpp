/*
 * Tests the schema's SQL functions from the outside: each check selects a function's result as
 * text and compares it with the expected text. The fixture writes a fresh schema before every
 * test, so the functions are those that the schema scripts install. Literal and Entry build the
 * SQL and field texts, and Extract joins them into a call of fn_ExtractField.
 */
#include <gtest/gtest.h>

#include "Database/Schema/SchemaTestSupport.h"

namespace {

// Doubles each single quote, so it's becomes 'it''s'. Backslashes are passed on as they are.
std::string Literal(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return quoted + "'";
}

// The contents go in unescaped, so that a case can supply entities, CDATA or broken markup of its
// own.
std::string Entry(const std::string& name, int number, const std::string& contents) {
    return "<Field><Name>" + name + "</Name><Number>" + std::to_string(number) + "</Number><Contents>" + contents +
           "</Contents></Field>";
}

class DatabaseSchemaFieldFunctionsTest : public SchemaDatabaseTest {
protected:
    void SetUp() override {
        SchemaDatabaseTest::SetUp();
        WriteFreshSchema();
    }
    // fn_ExtractField's result, "NULL" for NULL.
    std::string Extract(const std::string& name, int number, const std::string& xml) {
        // coalesce keeps a missing field apart from an empty one: the first gives "NULL", the
        // second "". convert_to is needed because the function reads bytes, not text.
        return QueryText("select coalesce(fn_ExtractField(" + Literal(name) + ", " + std::to_string(number) +
                         ", convert_to(" + Literal(xml) + ", 'UTF8')), 'NULL')");
    }
};

// One call of Extract with its result; the text in what is printed when the case fails.
struct ExtractCase {
    const char* what;
    std::string name;
    int number;
    std::string xml;
    std::string expected;
};

// Pins down how a field is found and decoded: exact name and number, entities undone once, and
// CDATA recognised only at the start of the contents. The Number tag may follow the name after 31
// blanks but not after 32, where the search goes on to the next field.
TEST_F(DatabaseSchemaFieldFunctionsTest, ExtractsFieldsAsStored) {
    const std::string longValue(10000, 'v');
    const ExtractCase cases[] = {
        {"plain", "Title", 0, Entry("Title", 0, "Hello"), "Hello"},
        {"second number", "Item", 1, Entry("Item", 0, "zero") + Entry("Item", 1, "one"), "one"},
        {"missing name", "Other", 0, Entry("Title", 0, "Hello"), "NULL"},
        {"missing number", "Title", 2, Entry("Title", 0, "Hello"), "NULL"},
        {"name compared exactly", "title", 0, Entry("Title", 0, "Hello"), "NULL"},
        {"entities", "T", 0, Entry("T", 0, "a &lt;b&gt; &quot;c&quot; &amp; d&#xd;&#xa;e"), "a <b> \"c\" & d\r\ne"},
        {"ampersand undone last", "T", 0, Entry("T", 0, "&amp;lt;"), "&lt;"},
        {"cdata", "T", 0, Entry("T", 0, "<![CDATA[a &lt; <b>]]>"), "a &lt; <b>"},
        {"cdata without its end", "T", 0, Entry("T", 0, "<![CDATA[open"), "open"},
        {"cdata inside text kept", "T", 0, Entry("T", 0, "x<![CDATA[y]]>"), "x<![CDATA[y]]>"},
        {"long cdata is not cut", "T", 0, Entry("T", 0, "<![CDATA[" + longValue + "]]>"), longValue},
        {"long text is not cut", "T", 0, Entry("T", 0, longValue), longValue},
        {"name tag inside another field's cdata is no markup", "B", 0,
         Entry("A", 0, "<![CDATA[<Name>B</Name><Number>0</Number><Contents>fake</Contents>]]>") + Entry("B", 0, "real"),
         "real"},
        {"number tag too far from the name", "T", 0,
         "<Field><Name>T</Name>" + std::string(32, ' ') + "<Number>0</Number><Contents>far</Contents></Field>" +
             Entry("T", 0, "near"),
         "near"},
        {"number tag 31 bytes on", "T", 0,
         "<Field><Name>T</Name>" + std::string(31, ' ') + "<Number>0</Number><Contents>ok</Contents></Field>", "ok"},
        {"empty contents", "T", 0, Entry("T", 0, ""), ""},
    };
    // EXPECT_EQ lets the loop go on, so one run shows every failing case.
    for (const auto& c : cases) {
        EXPECT_EQ(Extract(c.name, c.number, c.xml), c.expected) << c.what;
    }
    // The singular form takes no number and finds the field stored with number 0.
    EXPECT_EQ(QueryText("select fn_ExtractSingularField('T', convert_to(" + Literal(Entry("T", 0, "s")) + ", 'UTF8'))"),
              "s");
    // Bytes outside ASCII are read as Windows-1252.
    EXPECT_EQ(QueryText("select fn_ExtractSingularField('T', '\\x" +
                        std::string("3c4e616d653e543c2f4e616d653e3c4e756d6265723e303c2f4e756d6265723e3c436f6e74656e74"
                                    "733ee93c2f436f6e74656e74733e") +
                        "'::bytea)"),
              "\xC3\xA9");
}

TEST_F(DatabaseSchemaFieldFunctionsTest, TimesExpiryAndTypes) {
    // An EndTime lets an action run to the end of its day: with noon stored, 23:59 of the same day
    // is not yet expired, one second past midnight is.
    const std::string endNoon = Entry("EndTime", 0, "1262347200");  // 2010-01-01 12:00:00
    EXPECT_EQ(
        QueryText("select fn_ExtractSingularUnixTimeField('EndTime', convert_to(" + Literal(endNoon) + ", 'UTF8'))"),
        "2010-01-01 12:00:00");
    EXPECT_EQ(
        QueryText("select fn_IsActionExpired(convert_to(" + Literal(endNoon) + ", 'UTF8'), '2010-01-01 23:59:00')"),
        "0");
    EXPECT_EQ(
        QueryText("select fn_IsActionExpired(convert_to(" + Literal(endNoon) + ", 'UTF8'), '2010-01-02 00:00:01')"),
        "1");
    // An ExpirationTime counts to the second, and the moment itself is not yet expired: 12:00:00
    // gives 0, 12:00:01 gives 1.
    const std::string expiring = Entry("ExpirationTime", 0, "1262347200");
    EXPECT_EQ(
        QueryText("select fn_IsActionExpired(convert_to(" + Literal(expiring) + ", 'UTF8'), '2010-01-01 12:00:01')"),
        "1");
    EXPECT_EQ(
        QueryText("select fn_IsActionExpired(convert_to(" + Literal(expiring) + ", 'UTF8'), '2010-01-01 12:00:00')"),
        "0");
    // Without either time field an action does not expire.
    EXPECT_EQ(QueryText("select fn_IsActionExpired(convert_to('', 'UTF8'), now()::timestamp)"), "0");

    // A missing type counts as a Patchel; only the other type, Task, gives 0.
    EXPECT_EQ(QueryText("select fn_CheckIsPatchel(convert_to('', 'UTF8'))"), "1");
    EXPECT_EQ(
        QueryText("select fn_CheckIsPatchel(convert_to(" + Literal(Entry("Patchel Type", 0, "Task")) + ", 'UTF8'))"),
        "0");
    EXPECT_EQ(
        QueryText("select fn_CheckIsPatchel(convert_to(" + Literal(Entry("Patchel Type", 0, "Patchel")) + ", 'UTF8'))"),
        "1");
}

TEST_F(DatabaseSchemaFieldFunctionsTest, UtilityFunctions) {
    // The edge cases are the point here. A status needs its closing colon, a site's version is
    // what follows the last double underscore, and a property ID needs the tab after it. NULL
    // loses against a number in the minimum and maximum functions. Positions count from 1, 0 means
    // not found, and a start below 1 searches from the beginning.
    const std::pair<const char*, const char*> cases[] = {
        {"fn_GetActionStatus(':a=1:s=Fixed:t=2:')", "Fixed"},
        {"fn_GetActionStatus(':a=1:s=Fixed')", ""},
        {"fn_GetActionStatus(':a=1:')", ""},
        {"fn_GetVersionFromSitename('a__b__7')", "7"},
        {"fn_GetVersionFromSitename('ActionSite')", "0"},
        {"fn_GetVersionFromSitename('Shop__12')", "12"},
        {"fn_GetPropertyIDFromPropertyReference('42' || chr(9) || 'x')", "42"},
        {"fn_GetPropertyIDFromPropertyReference('42')", "0"},
        {"fn_min_float(1, 2)", "1"},
        {"fn_min_float(NULL, 2)", "2"},
        {"fn_max_float(1, 2)", "2"},
        {"fn_max_int(NULL, 5)", "5"},
        {"fn_max_int(7, 5)", "7"},
        {"fn_max_datetime('2010-01-01 00:00:00.001', '2010-01-01')", "2010-01-01 00:00:00.001"},
        {"fn_max_datetime('2010-01-01', '2010-01-01 00:00:00.001')", "2010-01-01 00:00:00.001"},
        {"fn_TextCharIndex('cd', '\\x6162636465', 1)", "3"},
        {"fn_TextCharIndex('cd', '\\x6162636465', 4)", "0"},
        {"fn_TextCharIndex('ab', '\\x6162636465', -5)", "1"},
        {"fn_TextCharIndex('zz', '\\x6162636465', 1)", "0"},
    };
    for (const auto& [expression, expected] : cases) {
        EXPECT_EQ(QueryText(std::string("select ") + expression), expected) << expression;
    }
}

}  // namespace
