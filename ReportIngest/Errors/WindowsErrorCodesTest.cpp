// Raising Win32 error numbers once the fill service's classes are registered.

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "ReportIngest/Errors/WindowsErrorCodes.h"
#include "ReportIngest/Errors/WindowsErrorCodesInternal.h"
#include "Sharewell/SystemError/ErrorInternal.h"

namespace {

using Windows::Error;
using Windows::ErrorCode;
using AccessDenied = ErrorCode<Error, 5>;
using LastMember = ErrorCode<Error, 1286>;
using SharingViolation = ErrorCode<Error, 32>;

// CTest runs every case in a process of its own; run together, the cases
// after registration skip this one.
TEST(WindowsErrorCodesBeforeRegistration, EveryNumberIsAPlainError) {
    // The table belongs to the process, not to the case, so entries left by an earlier case would
    // make the plain-error check below fail.
    if (!WindowsErrorThrowers().empty()) GTEST_SKIP() << "already registered in this process";
    try {
        ThrowWindowsError(Error(5));
        FAIL() << "nothing raised";
    } catch (const Error& e) {
        // The handler would also catch a derived ErrorCode; typeid on the reference gives the
        // thrown object's own type, so only a plain Error passes.
        EXPECT_EQ(typeid(e), typeid(Error));
    }
}

class WindowsErrorCodesTest : public testing::Test {
protected:
    // Each case registers for itself, so it works alone in its process as well as after others.
    void SetUp() override { RegisterWindowsErrorCodes(); }
};

TEST_F(WindowsErrorCodesTest, RegistersExactlyTheTable) {
    auto& throwers = WindowsErrorThrowers();
    EXPECT_EQ(throwers.size(), 401u);
    // A repeated call must neither add nor drop entries.
    RegisterWindowsErrorCodes();
    EXPECT_EQ(throwers.size(), 401u);
    const auto& numbers = WindowsErrorCodeNumbers();
    EXPECT_EQ(numbers.front(), 0u);
    EXPECT_EQ(numbers.back(), 1286u);
    // 35, 37 and 83 are gaps inside the range; 1287 and 1295 lie past the last number, 1286.
    for (std::uint32_t absent : {35u, 37u, 83u, 1287u, 1295u}) EXPECT_EQ(throwers.count(absent), 0u) << absent;
}

TEST_F(WindowsErrorCodesTest, AccessDeniedIsItsOwnClass) {
    try {
        ThrowWindowsError(Error(5));
        FAIL() << "nothing raised";
    } catch (const ErrorCode<Error, 5>& e) {
        EXPECT_EQ(e.GetCode(), 5u);
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(std::string(e.what()).rfind("Windows Error: ", 0), 0u) << e.what();
    }
    EXPECT_THROW(ThrowWindowsError(Error(5)), Error);
    EXPECT_THROW(ThrowWindowsError(Error(5)), DebuggableException);
    EXPECT_THROW(ThrowWindowsError(Error(5)), std::exception);
}

TEST_F(WindowsErrorCodesTest, ZeroRaisesNothing) { EXPECT_NO_THROW(ThrowWindowsError(Error(0))); }

TEST_F(WindowsErrorCodesTest, NumbersWithoutClassStayPlainErrors) {
    for (std::uint32_t number : {35u, 1287u}) {
        try {
            ThrowWindowsError(Error(number));
            FAIL() << "nothing raised";
        } catch (const ErrorCode<Error, 5>&) {
            // This handler must come first, as the one for Error would take the class too.
            FAIL() << "caught as a member";
        } catch (const Error& e) {
            EXPECT_EQ(typeid(e), typeid(Error));
            EXPECT_EQ(e.GetCode(), number);
        }
    }
    EXPECT_THROW(ThrowWindowsError(Error(1286)), LastMember);
}

TEST_F(WindowsErrorCodesTest, NotEnoughMemoryIsAlsoBadAlloc) {
    EXPECT_THROW(ThrowWindowsError(Error(8)), std::bad_alloc);
    EXPECT_THROW(ThrowWindowsError(Error(8)), DebuggableException);
    try {
        ThrowWindowsError(Error(8));
    } catch (const ErrorCode<Error, 8>& e) {
        // Both bases have a what() of their own. The using-declaration only settles the name on
        // the class itself, so each base reference still gives its own text.
        const Error& asError = e;
        const std::bad_alloc& asBadAlloc = e;
        EXPECT_EQ(std::string(asError.what()).rfind("Windows Error: ", 0), 0u);
        EXPECT_STREQ(asBadAlloc.what(), std::bad_alloc().what());
    }
    // std::exception is an ambiguous base, so a handler for it does not match.
    bool caughtAsException = false;
    // The inner handler is the one under test; the outer one takes the exception it lets pass, so
    // that the flag can be checked afterwards.
    try {
        try {
            ThrowWindowsError(Error(8));
        } catch (const std::exception&) {
            caughtAsException = true;
        }
    } catch (const Error&) {}
    EXPECT_FALSE(caughtAsException);
}

TEST_F(WindowsErrorCodesTest, CopiesKeepClassAndNumber) {
    try {
        ThrowWindowsError(Error(32));
    } catch (const SharingViolation& caught) {
        SharingViolation copy(caught);
        EXPECT_EQ(copy.GetCode(), 32u);
        // Throwing copies the operand by its static type, so the class must survive a second copy
        // too.
        EXPECT_THROW(throw copy, SharingViolation);
    }
}

}  // namespace
