/*
 * Checks Windows::Error and the functions that raise it. The first tests cover the message text:
 * how it is built from the code, kept when given, shared among copies and carried to another
 * thread. The fixture tests then cover the throwers table and the last error, which are state
 * outside the error object and are reset after each test. The final test shows that the last error
 * belongs to one thread.
 */
#include "Sharewell/SystemError/Error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "Sharewell/Base/CaughtException.h"
#include "Sharewell/SystemError/ErrorInternal.h"
#include "Sharewell/SystemError/LastError.h"

namespace {

// The rows cover the ways a text is found: directly in the table, after unwrapping (0x80070005 is
// looked up as 5), and not at all, where the code appears in upper-case hexadecimal without
// padding (35 gives 0x23).
TEST(WindowsError, WhatTexts) {
    struct Row {
        std::uint32_t code;
        const char* text;
    };
    const Row rows[] = {
        {2, "Windows Error: The system cannot find the file specified."},
        {3, "Windows Error: The system cannot find the path specified."},
        {5, "Windows Error: Access is denied."},
        {32, "Windows Error: The process cannot access the file because it is being used by another process."},
        {259, "Windows Error: No more data is available."},
        {1060, "Windows Error: The specified service does not exist as an installed service."},
        {1326, "Windows Error: The user name or password is incorrect."},
        {1630, "Windows Error: Data of this type is not supported."},
        {0x80070005u, "Windows Error: Access is denied."},
        {35, "unknown error 0x23"},
        {0x1234ABCDu, "unknown error 0x1234ABCD"},
        {0xFFFFFFFFu, "unknown error 0xFFFFFFFF"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_STREQ(Windows::Error(row.code).what(), row.text);
        EXPECT_EQ(Windows::Error(row.code).GetCode(), row.code);
    }
}

// 71 is EPROTO on Linux; the expected text comes from strerror, so the test does not depend on the
// library's wording.
TEST(WindowsError, CodesCarryingAnErrnoUseTheLibraryText) {
    const std::uint32_t code = 0x20000000u | 71u;  // EPROTO has no Win32 counterpart
    EXPECT_EQ(std::string(Windows::Error(code).what()), std::string("Windows Error: ") + std::strerror(71));
}

// An empty given text counts as no text, so the second error builds its message from code 5.
TEST(WindowsError, GivenTextIsKept) {
    EXPECT_STREQ(Windows::Error(5, "custom text").what(), "custom text");
    EXPECT_STREQ(Windows::Error(5, "").what(), "Windows Error: Access is denied.");
}

TEST(WindowsError, CopiesShareTheTextBuiltThroughAnyOfThem) {
    Windows::Error original(2);
    Windows::Error copy = original;  // made before any text exists
    const char* fromCopy = copy.what();
    // EXPECT_EQ on two char pointers compares addresses, so this proves that one shared buffer
    // serves both, not just that the texts match.
    EXPECT_EQ(original.what(), fromCopy);
    Windows::Error assigned(7);
    // Assignment replaces the text link as well as the code, so the error that held 7 now reports
    // the text of 2.
    assigned = original;
    EXPECT_EQ(assigned.what(), fromCopy);
    EXPECT_EQ(assigned.GetCode(), 2u);
}

TEST(WindowsError, IsCaughtAsDebuggableException) {
    try {
        throw Windows::Error(5);
    } catch (const DebuggableException& caught) {
        EXPECT_STREQ(caught.what(), "Windows Error: Access is denied.");
    }
}

TEST(WindowsError, CapturedOnOneThreadIsRaisedAgainWithItsClassAndCode) {
    std::unique_ptr<CaughtException> caught;
    std::thread([&caught] {
        try {
            throw Windows::Error(1060);
        } catch (...) {
            // The capture has to happen inside the handler, while the exception is still the
            // current one.
            caught = CaptureCurrentException();
        }
    }).join();
    try {
        // The handler below expects Windows::Error itself, which relies on the catcher that
        // Error.cpp registers for that class; the join above ensures that the capture is complete
        // before it is moved.
        RethrowCaughtException(std::move(caught));
        FAIL() << "no exception";
    } catch (const Windows::Error& error) {
        EXPECT_EQ(error.GetCode(), 1060u);
    }
}

TEST(WindowsError, WhatFromManyThreadsGivesOneText) {
    Windows::Error error(3);
    const char* seen[8] = {};
    std::thread threads[8];
    for (int i = 0; i < 8; ++i) {
        // Each thread calls what on its own temporary copy. The stored pointer stays valid after
        // that copy is gone because error still holds the shared text, and call_once lets one
        // thread build it while the others wait.
        threads[i] = std::thread([&error, &seen, i] { seen[i] = Windows::Error(error).what(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const char* text : seen) {
        EXPECT_EQ(text, error.what());
    }
}

// A registered class for one code, as a program that fills the table defines it.
class AccessDeniedError : public Windows::Error {
public:
    AccessDeniedError() : Windows::Error(5) {}
    // Static and without parameters, so that its address fits WindowsErrorThrower.
    [[noreturn]] static void Throw() { throw AccessDeniedError(); }
};

// The throwers table is process-wide and the last error lasts as long as the thread, so an entry
// or code left behind would change the outcome of later tests.
class WindowsErrorThrowing : public ::testing::Test {
protected:
    void TearDown() override {
        WindowsErrorThrowers().clear();
        WindowsPlatform::SetLastError(0);
    }
};

TEST_F(WindowsErrorThrowing, ZeroThrowsNothing) {
    EXPECT_NO_THROW(ThrowWindowsError(Windows::Error(0)));
    WindowsPlatform::SetLastError(0);
    EXPECT_NO_THROW(ThrowLastWindowsError());
    // The zero result leads to ThrowLastWindowsError, which finds code 0 and returns, so a caller
    // can continue after a failed call that set no last error.
    EXPECT_NO_THROW(CheckWindowsResult(0));  // a failure whose last error is 0 returns
    EXPECT_NO_THROW(ThrowIfWindowsError(Windows::Error(0, "text")));
}

TEST_F(WindowsErrorThrowing, UnregisteredCodeThrowsACopyOfTheGivenError) {
    try {
        ThrowWindowsError(Windows::Error(35, "given"));
        // The derived class is caught first; with the handlers swapped, the base handler would
        // take it too.
        FAIL() << "no exception";
    } catch (const AccessDeniedError&) {
        FAIL() << "caught as a registered class";
    } catch (const Windows::Error& caught) {
        EXPECT_EQ(caught.GetCode(), 35u);
        EXPECT_STREQ(caught.what(), "given");
    }
}

// All three routes end in ThrowWindowsError and so reach the registered thrower. Code 6 has no
// entry and throws the plain class.
TEST_F(WindowsErrorThrowing, RegisteredCodeUsesItsThrower) {
    WindowsErrorThrowers()[5] = &AccessDeniedError::Throw;
    EXPECT_THROW(ThrowWindowsError(Windows::Error(5)), AccessDeniedError);
    WindowsPlatform::SetLastError(5);
    EXPECT_THROW(ThrowLastWindowsError(), AccessDeniedError);
    EXPECT_THROW(CheckWindowsResult(false), AccessDeniedError);
    EXPECT_THROW(ThrowWindowsError(Windows::Error(6)), Windows::Error);
}

TEST_F(WindowsErrorThrowing, CheckWindowsResultRaisesTheLastErrorOnZero) {
    WindowsPlatform::SetLastError(1060);
    EXPECT_NO_THROW(CheckWindowsResult(1));
    int value = 0;
    EXPECT_NO_THROW(CheckWindowsResult(&value));
    try {
        CheckWindowsResult(static_cast<void*>(nullptr));
        FAIL() << "no exception";
    } catch (const Windows::Error& caught) {
        EXPECT_EQ(caught.GetCode(), 1060u);
    }
}

// ThrowIfWindowsError does not consult the throwers table; it throws the error it was given, with
// its text.
TEST_F(WindowsErrorThrowing, ThrowIfWindowsErrorRaisesTheErrorItself) {
    try {
        ThrowIfWindowsError(Windows::Error(87, "bad parameter here"));
        FAIL() << "no exception";
    } catch (const Windows::Error& caught) {
        EXPECT_EQ(caught.GetCode(), 87u);
        EXPECT_STREQ(caught.what(), "bad parameter here");
    }
}

TEST(WindowsLastError, IsPerThread) {
    WindowsPlatform::SetLastError(32);
    // Starts at a value other than 0, so the check below passes only if the new thread really read
    // its own fresh slot.
    std::uint32_t seenOnOtherThread = 99;
    std::thread([&] {
        seenOnOtherThread = WindowsPlatform::GetLastError();
        WindowsPlatform::SetLastError(5);
    }).join();
    EXPECT_EQ(seenOnOtherThread, 0u);
    EXPECT_EQ(WindowsPlatform::GetLastError(), 32u);
    WindowsPlatform::SetLastError(0);
}

}  // namespace
