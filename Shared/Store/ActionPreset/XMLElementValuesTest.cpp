/*
 * Checks the element readers and writers in two ways: some tests read members from hand-written
 * XML, others write members, parse the output and compare. Together they pin the rules that saved
 * records depend on, such as which of several children counts, what a missing child does to the
 * target, and how texts and numbers at the edge of their range are treated.
 */
#include "Store/ActionPreset/XMLElementValues.h"

#include <gtest/gtest.h>

#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Pipeline/UTF8Text.h"
#include "Sharewell/XML/XMLNode.h"
#include "Sharewell/XML/XMLTreeParser.h"
#include "Sharewell/XML/XMLWriter.h"
#include "Store/ActionPreset/ActionSettings.h"
#include "Store/ActionPreset/ActionSuccessCriteria.h"

namespace {

// Runs the given function inside an open Record element and returns the parsed tree, whose root is
// that element. Record is not ended explicitly, so Finish has to complete the document before the
// text is parsed.
template <typename Write>
std::unique_ptr<XMLNode> WriteAndParse(Write write) {
    std::string out;
    StringReceiver receiver(out);
    XMLWriter writer(receiver, 2);
    writer.StartElement("Record");
    write(writer);
    writer.Finish();
    return ParseXMLTree(out);
}

}  // namespace

TEST(XMLElementValues, BooleansReadFalseOnlyForZeroOrFalse) {
    auto root = ParseXMLTree("<R><a>true</a><b>0</b><c>false</c><d>yes</d><e/></R>");
    // Each variable starts at the opposite of the expected value, so a reader that did nothing
    // would fail the test.
    bool a = false, b = true, c = true, d = false, e = false;
    ReadXMLChildValues(*root, "a", a);
    ReadXMLChildValues(*root, "b", b);
    ReadXMLChildValues(*root, "c", c);
    ReadXMLChildValues(*root, "d", d);
    ReadXMLChildValues(*root, "e", e);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_FALSE(c);
    EXPECT_TRUE(d);
    EXPECT_TRUE(e);
}

TEST(XMLElementValues, LastChildWinsAndMissingChildKeepsTheDefault) {
    auto root = ParseXMLTree("<R><n>first</n><n>second</n></R>");
    std::string text = "default";
    std::string missing = "default";
    ReadXMLChildValues(*root, "n", text);
    // The name differs from the element's only in case and so matches nothing, which leaves the
    // default.
    ReadXMLChildValues(*root, "N", missing);
    EXPECT_EQ(text, "second");
    EXPECT_EQ(missing, "default");
}

TEST(XMLElementValues, DatesAreWrittenWithFourDigitYears) {
    // The fields are day, month and year: 9 March 987, a year that needs a leading zero to fill
    // four digits.
    const Date date{9, 3, 987};
    auto root = WriteAndParse([&](XMLWriter& w) { WriteXMLElementValue(w, "dr", date); });
    EXPECT_EQ(root->FindChild("dr")->GetText(), "0987-03-09");
    Date back;
    ReadXMLChildValues(*root, "dr", back);
    EXPECT_EQ(back, date);
}

TEST(XMLElementValues, TextsAndCompressedTextsRoundTripThroughUTF8) {
    // The escaped bytes lie outside ASCII, so a missing or doubled UTF-8 conversion would show in
    // the comparison.
    const std::string text = "a < b & \xe9t\xe9";
    // A compressed text holds UTF-8 and gives the program's form back.
    const CompressedCString compressed = CompressedCString::CompressedCStringFromText(ToUTF8Text("z\xfc<>"));
    auto root = WriteAndParse([&](XMLWriter& w) {
        WriteXMLElementValue(w, "t", text);
        WriteXMLElementValue(w, "c", compressed);
    });
    std::string textBack;
    CompressedCString compressedBack;
    ReadXMLChildValues(*root, "t", textBack);
    ReadXMLChildValues(*root, "c", compressedBack);
    EXPECT_EQ(textBack, text);
    EXPECT_EQ(compressedBack.GetText(), "z\xfc<>");
}

TEST(XMLElementValues, TextWithCDataEndAndMarkupIsEscapedNotCData) {
    std::string out;
    StringReceiver receiver(out);
    XMLWriter writer(receiver, 2);
    // A CDATA section would end at the first three characters of this text, so the special
    // characters must be escaped instead.
    WriteTextElement(writer, "x", "]]> and <");
    writer.Finish();
    EXPECT_EQ(out.find("CDATA"), std::string::npos);
    EXPECT_NE(out.find("]]&gt; and &lt;"), std::string::npos);
}

TEST(XMLElementValues, AbsentSettingsWriteNothingAndReadAsAbsent) {
    std::unique_ptr<ActionSettings> none;
    auto root = WriteAndParse([&](XMLWriter& w) { WriteXMLElementValue(w, "set", none); });
    // No children at all means that the null pointer did not even leave an empty element.
    EXPECT_EQ(root->GetChildCount(), 0u);
    std::unique_ptr<ActionSettings> read;
    ReadXMLChildValues(*root, "set", read);
    EXPECT_FALSE(read);

    auto some = std::make_unique<ActionSettings>();
    some->SetRetryCount(11);
    some->SetHasRetry(true);
    auto withSettings = WriteAndParse([&](XMLWriter& w) { WriteXMLElementValue(w, "set", some); });
    // The target is still null here, so the reader has to create the record itself.
    ReadXMLChildValues(*withSettings, "set", read);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetRetryCount(), 11u);
}

TEST(XMLElementValues, OptionalCriteriaReadOnlyTheFirstElement) {
    // If the last child won here, as it does for texts, the option would be RunToCompletion.
    auto root = ParseXMLTree("<R><sc Option=\"CustomRelevance\">first</sc><sc Option=\"RunToCompletion\"/></R>");
    std::optional<ActionSuccessCriteria> criteria;
    ReadXMLChildValues(*root, "sc", criteria);
    ASSERT_TRUE(criteria.has_value());
    EXPECT_EQ(criteria->GetOption(), SuccessCriteriaOption::CustomRelevance);
    EXPECT_EQ(criteria->GetCustomRelevance(), "first");
    // The target holds a value from the read above, so this shows that a missing element clears it
    // and does not just leave it alone.
    ReadXMLChildValues(*root, "none", criteria);
    EXPECT_FALSE(criteria.has_value());
}

TEST(XMLElementValues, ActionScriptWithoutTypeGetsTheShellType) {
    auto root = ParseXMLTree("<R><tas>run it</tas><typed MIMEType=\"text/x-uri\">http://x</typed></R>");
    MIMETypedText script;
    ReadXMLChildValues(*root, "tas", script);
    EXPECT_EQ(script, (MIMETypedText{"application/x-Patchel-Windows-Shell", "run it"}));
    // The script object is reused, so the default type set by the first read has to give way to
    // the attribute.
    ReadXMLChildValues(*root, "typed", script);
    EXPECT_EQ(script, (MIMETypedText{"text/x-uri", "http://x"}));
}

TEST(XMLElementValues, NumbersMustBeDecimalAndFit) {
    // The first number is the largest 32-bit value and the second is one more; the third fails
    // because a minus sign is not part of a numeral; the last is the largest 64-bit value, 2^64 -
    // 1.
    auto root = ParseXMLTree("<R><a>4294967295</a><b>4294967296</b><c>-1</c><d>18446744073709551615</d></R>");
    std::uint32_t a = 0, b = 0, c = 0;
    std::uint64_t d = 0;
    ReadXMLChildValues(*root, "a", a);
    EXPECT_EQ(a, 4294967295u);
    EXPECT_THROW(ReadXMLChildValues(*root, "b", b), NumeralTooLarge);
    EXPECT_THROW(ReadXMLChildValues(*root, "c", c), NotANumeral);
    ReadXMLChildValues(*root, "d", d);
    EXPECT_EQ(d, 18446744073709551615ull);
}
