#include <gtest/gtest.h>

#include "Windows/System/LocaleDate.h"
#include "Windows/System/LocaleDateInternal.h"

TEST(WindowsSystemLocaleDate, DefaultShortFormIsEnglishUnitedStates) {
    EXPECT_EQ(FormatLocaleDate(2024, 3, 7), "3/7/2024");
    EXPECT_EQ(FormatLocaleDate(1999, 12, 31), "12/31/1999");
    EXPECT_EQ(FormatLocaleDate(5, 1, 2), "1/2/0005");
    EXPECT_EQ(FormatDateForLocale(7, 3, 2024), "3/7/2024");
}

TEST(WindowsSystemLocaleDate, DatesThatDoNotExistGiveNoText) {
    EXPECT_EQ(FormatLocaleDate(2023, 2, 29), "");
    EXPECT_EQ(FormatLocaleDate(2024, 2, 29), "2/29/2024");
    EXPECT_EQ(FormatLocaleDate(1900, 2, 29), "");
    EXPECT_EQ(FormatLocaleDate(2000, 2, 29), "2/29/2000");
    EXPECT_EQ(FormatLocaleDate(2024, 13, 1), "");
    EXPECT_EQ(FormatLocaleDate(2024, 4, 31), "");
    EXPECT_EQ(FormatLocaleDate(2024, 1, 0), "");
    EXPECT_EQ(FormatLocaleDate(0, 1, 1), "");
}

TEST(WindowsSystemLocaleDate, PictureElements) {
    const LocaleSettings& english = EnglishUnitedStatesLocale();
    struct Case {
        const char* picture;
        const char* text;
    };
    // 2024-03-07 was a Thursday; 2009-11-01 a Sunday.
    const Case cases[] = {
        {"d/M/y", "7/3/24"},
        {"dd.MM.yy", "07.03.24"},
        {"ddd, MMM d yyyy", "Thu, Mar 7 2024"},
        {"dddd, MMMM dd, yyyyy", "Thursday, March 07, 2024"},
        {"ddddd MMMMM", "Thursday March"},
        {"yyyy-MM-dd g", "2024-03-07 A.D."},
        {"'day' d 'of' M", "day 7 of 3"},
        {"d 'o''clock' ''", "7 o'clock '"},
        {"'unclosed d", "unclosed d"},
        {"[d]", "[7]"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(FormatDateWithPicture(english, test.picture, 2024, 3, 7), test.text) << test.picture;
    }
    EXPECT_EQ(FormatDateWithPicture(english, "dddd", 2009, 11, 1), "Sunday");
    EXPECT_EQ(FormatDateWithPicture(english, "y", 2005, 1, 1), "5");
}

TEST(WindowsSystemLocaleDate, UserLocaleIsASetting) {
    LocaleSettings german = EnglishUnitedStatesLocale();
    german.shortDatePicture = "dd.MM.yyyy";
    SetUserDefaultLocaleSettings(german);
    EXPECT_EQ(FormatLocaleDate(2024, 3, 7), "07.03.2024");
    SetUserDefaultLocaleSettings(EnglishUnitedStatesLocale());
    EXPECT_EQ(FormatLocaleDate(2024, 3, 7), "3/7/2024");
}
