#include "Sharewell/Base/Exceptions.h"

#include <gtest/gtest.h>

namespace {
VNT_DECLARE_EXCEPTION(LocalFailure, DebuggableException);
}

TEST(Exceptions, MemberlessClassesDescribeThemselvesByClassName) {
    EXPECT_STREQ(NotANumeral().what(), "class NotANumeral");
    EXPECT_STREQ(DataOverflow().what(), "class DataOverflow");
    EXPECT_STREQ(UserCancelled().what(), "class UserCancelled");
    EXPECT_STREQ(LocalFailure().what(), "class (anonymous namespace)::LocalFailure");
}

TEST(Exceptions, DescriptionFollowsTheDynamicClassThroughABaseReference) {
    try {
        throw NumeralTooLarge();
    } catch (const std::exception& caught) {
        EXPECT_STREQ(caught.what(), "class NumeralTooLarge");
    }
}

TEST(Exceptions, ExceptionPLOwnsItsMessage) {
    std::string text = "disk on fire";
    ExceptionPL error(text.c_str());
    text = "changed";
    EXPECT_STREQ(error.what(), "disk on fire");
    EXPECT_STREQ(error.GetMessage(), "disk on fire");
    ExceptionPL copy = error;
    EXPECT_STREQ(copy.what(), "disk on fire");
    EXPECT_STREQ(ExceptionPL(static_cast<const char*>(nullptr)).what(), "");
}

TEST(Exceptions, FixedTexts) {
    EXPECT_STREQ(NoMoreItemsException().what(), "A ListPL iterator walked off the end of the list.");
    EXPECT_STREQ(EmptyStackPLException().what(), "An attempt was made to access the top member of an empty StackPL.");
    EXPECT_STREQ(TimeUtilityException().what(), "The TimeUtilitiesPL library encountered an error.");
}

TEST(Exceptions, NonDumpableMarkerIsCatchableAlongsideTheMainBase) {
    bool markedNonDumpable = false;
    try {
        throw NonDumpableExceptionPL("quiet");
    } catch (const NonDumpableException&) {
        markedNonDumpable = true;
    }
    EXPECT_TRUE(markedNonDumpable);
    try {
        throw UserCancelled();
    } catch (const DebuggableException& caught) {
        EXPECT_NE(dynamic_cast<const NonDumpableException*>(&caught), nullptr);
    }
}
