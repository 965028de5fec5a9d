/*
 * Checks the text functions from template to page bytes: filling without a translation, filling
 * through a registered override table, mismatched arguments, and characters inside and outside the
 * code page. The expected bytes assume Windows-1252.
 */
#include "Sharewell/Format/LocalizedTexts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Sharewell/Format/FormatOverrides.h"
#include "Sharewell/Format/MapFormatOverrideTable.h"

namespace {

using MapTable = MapFormatOverrideTable;

TEST(LocalizedTexts, WithoutATranslationTheTemplateIsFilled) {
    EXPECT_EQ(LocalizeText("Favorite"), "Favorite");
    EXPECT_EQ(LocalizeTextWithNumber("{x} days", 12), "12 days");
    EXPECT_EQ(LocalizeTextWithArgument("Unknown page: {x}", "<b>"), "Unknown page: <b>");  // nothing escaped
    EXPECT_EQ(LocalizeTextWithNumberAndText("code {code}: {message}", 7, "bad"), "code 7: bad");
    EXPECT_EQ(LocalizeTextWithTextAndNumber("\"{name}\" returned {code}", "run", 2), "\"run\" returned 2");
}

TEST(LocalizedTexts, ArgumentsFollowTheEnglishFieldOrder) {
    MapTable table({{"{x} before {y}", "{y} before {x}"}, {"Only {a}", "Nur {b}"}, {"Drop {a}", "Weg"}});
    // Declared after the table, so it is destroyed before the table it was given.
    FormatOverrideRegistration registration(table);
    // The English order binds x to "3" and y to "7"; the translation only moves the fields.
    EXPECT_EQ(LocalizeTextWithTwoArguments("{x} before {y}", "3", "7"), "7 before 3");
    EXPECT_THROW(LocalizeTextWithArgument("Only {a}", "v"), UndefinedFormatVariable);
    // A translation may leave a field out, and the argument is then dropped without an error.
    EXPECT_EQ(LocalizeTextWithArgument("Drop {a}", "v"), "Weg");
}

TEST(LocalizedTexts, ArgumentCountsMustMatchTheTemplate) {
    // An argument with no field gives TooFewFormatArguments; a field with no argument gives
    // TooManyFormatArguments.
    EXPECT_THROW(LocalizeTextWithArgument("No field", "x"), TooFewFormatArguments);
    EXPECT_THROW(LocalizeText("One {x}"), TooManyFormatArguments);
}

TEST(LocalizedTexts, PageTextKeepsTheCodePageCharacters) {
    const std::string eAcute = "caf\xe9";  // Windows-1252
    // The byte goes to UTF-8 for the expansion and must come back as the same single byte.
    EXPECT_EQ(LocalizeTextWithArgument("[{x}]", eAcute), "[caf\xe9]");
    EXPECT_EQ(ConvertUTF8ToPageText("\xe2\x82\xac"), "\x80");  // the euro sign
    EXPECT_EQ(ConvertUTF8ToPageText("\xe4\xb8\xad"), "?");     // not in the code page
    EXPECT_EQ(ConvertUTF8ToPageText(""), "");
}

TEST(LocalizedTexts, FormatToTextExpandsTheBoundArgument) {
    FormatString format(" ({unknownCount} unknown)");
    format.BindArgument(FormatUnsignedNumber(0, 4));
    EXPECT_EQ(FormatToText(format), " (4 unknown)");
    EXPECT_EQ(FormatToText(FormatString("")), "");
}

}  // namespace
