/*
 * Exercises site objects in memory: how a row is built, how the kind is chosen, and how field rows
 * are found, numbered, replaced and converted between UTF-8 and the ANSI code page. Most tests
 * start from MakeObject and vary only the ID, the Patchel flag and the content type, then add rows
 * and read them back. No database is involved.
 */
#include "Database/Objects/DatabaseObject.h"

#include <gtest/gtest.h>

#include <string>

#include "Database/Objects/DatabaseObjectInternal.h"
#include "Sharewell/CodePage/TextConversion.h"

namespace {

// Every object belongs to site 3, the number CopiesAreDeep later expects in the copy.
DatabaseObject MakeObject(std::uint32_t id, bool isPatchel, unsigned contentType) {
    CPropertiesRow row("ActionSite", id, isPatchel, ManyVersion{1, 2}, 0, ZonedTime(), "jane", contentType, "Object");
    return DatabaseObject(row, 3);
}

TEST(DatabaseObjectTest, RowConstructionKeepsColumnsAndCutsLongNames) {
    const std::uint32_t version[] = {4, 0, 7};
    const std::string longName(300, 'n');
    // The version is passed as a begin and end pointer, three numbers here. The null user name
    // must become an empty one, and content type 37 keeps only its low five bits: 37 - 32 = 5.
    const CPropertiesRow row("Site__2", 17, true, version, version + 3, -1, ZonedTime(), nullptr, 37, longName.c_str());
    EXPECT_EQ(row.Sitename, "Site__2");
    EXPECT_EQ(row.ID, 17u);
    EXPECT_TRUE(row.IsPatchel);
    EXPECT_EQ(row.Version, (ManyVersion{4, 0, 7}));
    EXPECT_EQ(row.ParentID, -1);
    EXPECT_EQ(row.UserName, "");
    EXPECT_EQ(row.ContentType, 37u & 31u);
    EXPECT_EQ(row.Name, std::string(255, 'n'));
    // The largest 32-bit ID shows that the text is made from an unsigned value; a signed one would
    // read "-1".
    EXPECT_EQ(CPropertiesRow("S", 4294967295u, false, ManyVersion(), 0, ZonedTime(), "", 0, "").GetIDText(),
              "4294967295");
}

TEST(DatabaseObjectTest, SiteObjectRowIsStampedNow) {
    const CPropertiesRow row = CPropertiesRow::MakeSiteObjectRow("ActionSite", 0, false);
    EXPECT_EQ(row.Sitename, "ActionSite");
    EXPECT_TRUE(row.Version.IsZero());
    EXPECT_EQ(row.CreationTime.offset, 0);
    // The current time is not fixed in the test, so only a plausible year can be checked.
    EXPECT_GT(row.CreationTime.year, 2000);
}

TEST(DatabaseObjectTest, KindNamesFollowTheirTestOrder) {
    struct Case {
        std::uint32_t id;
        bool isPatchel;
        unsigned contentType;
        const char* kind;
    };
    // Several rows satisfy more than one test on purpose: ID 0 with type 2 is "Site" before
    // "File", and ID 1 with type 2 is "File" before "Trash". Type 4 matches none.
    const Case cases[] = {
        {0, true, 7, "Patchel"},   {0, false, 2, "Site"},
        {1, false, 2, "File"},     {1, false, 3, "Trash"},
        {9, false, 5, "Question"}, {9, false, 6, "QuestionSet"},
        {9, false, 7, "Action"},   {9, false, 8, "MultipleActionGroup"},
        {9, false, 4, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeObject(c.id, c.isPatchel, c.contentType).GetKindName(), c.kind) << c.kind;
    }
}

TEST(DatabaseObjectTest, KindPredicatesLeaveOutTheSiteObject) {
    EXPECT_FALSE(MakeObject(0, false, 7).IsAction());
    // The Patchel flag makes ID 0 count as content, and the predicate then looks at the type
    // alone, although GetKindName would say "Patchel".
    EXPECT_TRUE(MakeObject(0, true, 7).IsAction());
    EXPECT_TRUE(MakeObject(5, false, 8).IsMultipleActionGroup());
    EXPECT_TRUE(MakeObject(5, false, 6).IsQuestionSet());

    DatabaseObject question = MakeObject(5, false, 5);
    EXPECT_TRUE(question.IsQuestion());
    question.SetFieldText("isPropertyOverride", "Yes");
    EXPECT_TRUE(question.IsQuestion()) << "the name test is case-sensitive";
    // The number 2 shows that the override is found under any number, not just 0.
    question.AddField("IsPropertyOverride", 2, "Yes");
    EXPECT_FALSE(question.IsQuestion());
    EXPECT_TRUE(question.IsPropertyOverrideQuestion());
}

TEST(DatabaseObjectTest, FieldLookupByNameAndNumber) {
    DatabaseObject object = MakeObject(5, false, 7);
    EXPECT_EQ(object.GetFieldText("Title"), "");
    // Number 1 is added before number 0, so a lookup that went by position would return the wrong
    // row.
    object.AddField("Title", 1, "second");
    object.AddField("Title", 0, "first");
    EXPECT_EQ(object.GetFieldText("Title"), "first");
    EXPECT_EQ(object.GetFieldText("Title", 1), "second");
    EXPECT_EQ(object.GetFieldText("title"), "");
}

TEST(DatabaseObjectTest, TextStopsAtNulWhileContentsKeepEveryByte) {
    DatabaseObject object = MakeObject(5, false, 7);
    // The explicit length 5 is needed, since a string built from the literal alone would stop at
    // the NUL.
    const std::string bytes("ab\0cd", 5);
    object.AddField("Raw", 0, ConstData(bytes));
    EXPECT_EQ(object.GetFieldText("Raw"), "ab");
    EXPECT_EQ(object.FindField("Raw")->Contents, bytes);
}

TEST(DatabaseObjectTest, TextsAreStoredAsUTF8AndReadInTheAnsiCodePage) {
    DatabaseObject object = MakeObject(5, false, 7);
    // The expected text is converted at run time because its bytes depend on the process's ANSI
    // code page.
    const std::string ansi = ConvertUTF8ToAnsi("caf\xC3\xA9");
    object.SetFieldText("Title", ConstData(ansi));
    EXPECT_EQ(object.FindField("Title")->Contents, "caf\xC3\xA9");
    EXPECT_EQ(object.GetFieldText("Title"), ansi);
}

TEST(DatabaseObjectTest, SetFieldReplacesTheNumberZeroRowOrAppendsOne) {
    DatabaseObject object = MakeObject(5, false, 7);
    object.AddField("Relevance", 0, "true");
    object.SetFieldText("Relevance", "false");
    ASSERT_EQ(object.Fields.size(), 1u);
    EXPECT_EQ(object.GetFieldText("Relevance"), "false");

    object.AddField("Note", 2, "two");
    object.SetFieldText("Note", "zero");
    // Number 2 does not match, so a row is appended: Relevance 0, Note 2 and Note 0 make three.
    ASSERT_EQ(object.Fields.size(), 3u);
    EXPECT_EQ(object.Fields.back().Number, 0u);
    EXPECT_EQ(object.GetFieldText("Note", 2), "two");
}

TEST(DatabaseObjectTest, SettingTheNameFieldRenamesTheObject) {
    DatabaseObject object = MakeObject(5, false, 7);
    object.SetField("Name", "caf\xC3\xA9");
    EXPECT_EQ(object.Name, ConvertUTF8ToAnsi("caf\xC3\xA9"));
    // In lower case this is an ordinary field: it gets its own row and leaves the Name column
    // alone.
    object.SetField("name", "other");
    EXPECT_EQ(object.Name, ConvertUTF8ToAnsi("caf\xC3\xA9"));
}

TEST(DatabaseObjectTest, AppendFieldNumbersAfterTheHighestOfAnyCase) {
    DatabaseObject object = MakeObject(5, false, 7);
    object.AppendFieldText("Relevance", "a");
    EXPECT_EQ(object.Fields.back().Number, 1u) << "the first appended row is 1";
    object.AddField("relevance", 3, "b");
    object.AppendFieldText("RELEVANCE", "c");
    // The highest number under any spelling is 3, from "relevance", so the new row gets 4 and
    // keeps its own spelling.
    EXPECT_EQ(object.Fields.back().Number, 4u);
    EXPECT_EQ(object.Fields.back().Name, "RELEVANCE");

    DatabaseObject zeroOnly = MakeObject(5, false, 7);
    zeroOnly.AddField("Relevance", 0, "z");
    zeroOnly.AppendFieldText("Relevance", "a");
    // A row numbered 0 counts as highest 0, which gives the same first number as having no row.
    EXPECT_EQ(zeroOnly.Fields.back().Number, 1u);
}

TEST(DatabaseObjectTest, FieldOrderIgnoresCaseThenComparesNumbers) {
    // The name outweighs the number, 9 against 0. By plain byte values "Beta" would come first, as
    // capitals precede small letters.
    EXPECT_LT(DatabaseField::Compare(DatabaseField("alpha", 9, "x"), DatabaseField("Beta", 0, "x")), 0);
    EXPECT_EQ(DatabaseField::Compare(DatabaseField("Alpha", 1, "x"), DatabaseField("ALPHA", 1, "y")), 0);
    // Read as signed, 4294967295 would be -1 and sort before 1.
    EXPECT_TRUE(DatabaseField::IsLessThan(DatabaseField("a", 1, ""), DatabaseField("A", 4294967295u, "")));
}

TEST(DatabaseObjectTest, CopiesAreDeep) {
    DatabaseObject object = MakeObject(5, false, 7);
    object.AddField("Title", 0, "one");
    DatabaseObject copy = object;
    copy.SetFieldText("Title", "two");
    EXPECT_EQ(object.GetFieldText("Title"), "one");
    EXPECT_EQ(copy.GetSiteID(), 3);
}

TEST(DatabaseObjectTest, SmallHelpers) {
    EXPECT_EQ(DiffersFromText("abc", ConstData("abc")), 0);
    EXPECT_EQ(DiffersFromText("abc", ConstData("abcd")), 1);
    // A null text and an empty range are both of length 0 and so count as equal.
    EXPECT_EQ(DiffersFromText(nullptr, ConstData()), 0);
    EXPECT_TRUE(HasTopBit(0x80000001u));
    EXPECT_FALSE(HasTopBit(0x7FFFFFFFu));
}

}  // namespace
