/*
 * Tests reading, writing and refusing field rows through the public functions. Reading is tried on
 * hand-written XML, and writing mostly by reading the result back. One exact output string also
 * pins the stored form, which a round trip alone would not do.
 */
#include "Database/Objects/ObjectFieldsXML.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/XML/XMLErrors.h"

namespace {

TEST(ObjectFieldsXMLTest, ReadsRowsInDocumentOrder) {
    // The root's odd name and the "Other" element show that neither affects the rows. An entity
    // and a CDATA section must both arrive as plain text.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Whatever>"
        "<Fields><Name>Title</Name><Number>0</Number><Contents>A &amp; B</Contents></Fields>"
        "<Other><Name>ignored</Name></Other>"
        "<Fields><Name>Relevance</Name><Number>2</Number><Contents><![CDATA[x < 3]]></Contents></Fields>"
        "</Whatever>";
    const std::vector<DatabaseField> fields = ReadObjectFields(xml);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0], DatabaseField("Title", 0, "A & B"));
    EXPECT_EQ(fields[1], DatabaseField("Relevance", 2, "x < 3"));
}

TEST(ObjectFieldsXMLTest, RepeatedChildrenTakeTheLastAndMissingOnesStayDefault) {
    const std::vector<DatabaseField> fields = ReadObjectFields(
        "<Object><Fields><Name>a</Name><Name>b</Name><Number>1</Number><Number>7</Number></Fields>"
        "<Fields/></Object>");
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0], DatabaseField("b", 7, ""));
    EXPECT_EQ(fields[1], DatabaseField());
}

TEST(ObjectFieldsXMLTest, EmptyColumnHasNoRows) { EXPECT_TRUE(ReadObjectFields(ConstData()).empty()); }

TEST(ObjectFieldsXMLTest, BadNumbersAndBadXMLRaise) {
    EXPECT_THROW(ReadObjectFields("<Object><Fields><Number>-1</Number></Fields></Object>"), NotANumeral);
    // 4294967296 is one more than 32 bits can hold, hence a different exception from "-1", which
    // is no unsigned numeral.
    EXPECT_THROW(ReadObjectFields("<Object><Fields><Number>4294967296</Number></Fields></Object>"), NumeralTooLarge);
    EXPECT_THROW(ReadObjectFields("<Object><Fields>"), XMLParseError);
}

TEST(ObjectFieldsXMLTest, WrittenRowsReadBackTheSame) {
    // These values are easily lost in XML: markup characters, lone carriage returns, trailing
    // spaces, two- to four-byte UTF-8, the largest number, and CDATA delimiters in plain text.
    const std::vector<DatabaseField> fields = {
        DatabaseField("Title", 0, "quotes \" and ' & <tags>"),
        DatabaseField("Lines", 1, "one\r\ntwo\rthree\n\tfour  "),
        DatabaseField("Text", 4294967295u, "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 100%"),
        DatabaseField("Empty", 0, ""),
        DatabaseField("", 3, "]]> and <![CDATA["),
    };
    EXPECT_EQ(ReadObjectFields(SerializeObjectFields(fields)), fields);
    EXPECT_EQ(SerializeObjectFields({DatabaseField("N", 0, "v")}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Object><Fields><Name>N</Name><Number>0</Number>"
              "<Contents>v</Contents></Fields></Object>");
}

TEST(ObjectFieldsXMLTest, BytesThatXMLCannotCarryAreRefused) {
    // In order: a NUL, kept by the explicit length; a control character; bytes that cannot start a
    // sequence; a truncated sequence; an overlong form; and U+FFFE, which is valid UTF-8 but not
    // allowed in XML.
    const std::string cases[] = {std::string("a\0b", 3), "bell\x07",    "\xFF\xFE", "\xC3",
                                 "\xE0\x80\x80",         "\xEF\xBF\xBE"};
    for (const std::string& contents : cases) {
        EXPECT_FALSE(IsStorableXMLText(ConstData(contents)));
        EXPECT_THROW(SerializeObjectFields({DatabaseField("F", 0, ConstData(contents))}), FieldNotStorableAsXML);
    }
    EXPECT_THROW(SerializeObjectFields({DatabaseField("bad\x01name", 0, "")}), FieldNotStorableAsXML);
}

}  // namespace
