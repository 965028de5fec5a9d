/*
 * Checks the table from code to class, the names given to errors and the passage of a captured
 * error from one thread to another. Most checks go through Describe, which runs a callable and
 * returns the name of what it threw, so comparing two strings compares the classes.
 */
#include "Sharewell/Files/FileErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Sharewell/Base/CaughtException.h"
#include "Sharewell/Files/FileLocation.h"

namespace {

// The name DescribeFileError gives the exception a callable throws.
template <typename Throwing>
std::string Describe(Throwing throwing) {
    try {
        throwing();
    } catch (...) {
        // The call has to stand inside the handler, because DescribeFileError rethrows the
        // exception being handled. One that it does not know leaves Describe as well.
        return DescribeFileError();
    }
    // Equals no class name, so a callable that fails to throw shows up as a failed comparison.
    return "nothing thrown";
}

TEST(FilesErrors, ClassOfEachWin32Code) {
    struct Row {
        std::uint32_t code;
        const char* name;
    };
    // The last four codes, 0, 87, 145 and 17, have no case in the switch and pin its default.
    const Row rows[] = {
        {2, "FileNotFoundError"},   {3, "DirectoryNotFoundError"}, {267, "DirectoryNotFoundError"},
        {5, "FilePermissionError"}, {19, "FilePermissionError"},   {32, "FileBusyError"},
        {33, "FileLockError"},      {38, "EndOfFileError"},        {39, "DiskFullError"},
        {112, "DiskFullError"},     {1295, "DiskFullError"},       {80, "FileFoundError"},
        {183, "FileFoundError"},    {123, "BadFileNameError"},     {161, "BadFileNameError"},
        {206, "BadFileNameError"},  {25, "FileSeekError"},         {131, "FileSeekError"},
        {0, "FileIOError"},         {87, "FileIOError"},           {145, "FileIOError"},
        {17, "FileIOError"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(Describe([&] { ThrowFileErrorForPath(row.code, FileLocation("x")); }), row.name);
        EXPECT_EQ(Describe([&] { ThrowFileErrorForHandle(row.code, 3); }), row.name);
        try {
            ThrowFileErrorForPath(row.code, FileLocation("x"));
        } catch (const FileIOError& error) {
            EXPECT_EQ(error.GetCode(), row.code);
            // Catching by reference to the base keeps the thrown object whole, so what() still
            // gives the derived class: code 2 reads "class FileNotFoundError".
            EXPECT_EQ(std::string(error.what()), std::string("class ") + row.name);
        }
    }
}

TEST(FilesErrors, DescribeFollowsTheMatchOrder) {
    EXPECT_EQ(Describe([] { throw FormatError(); }), "FormatError");
    // The code has no say in the name: 5 would select FilePermissionError in the switch, but here
    // the thrown class counts.
    EXPECT_EQ(Describe([] { throw FileCopyError(5); }), "FileCopyError");
    EXPECT_EQ(Describe([] { throw FileMoveError(); }), "FileMoveError");
    EXPECT_EQ(Describe([] { throw DirectoryFoundError(); }), "DirectoryFoundError");
    // A file error without a name of its own in the list is a FileIOError.
    EXPECT_EQ(Describe([] { throw FileItemError(0); }), "FileIOError");
    EXPECT_EQ(Describe([] { throw FileIOError(1); }), "FileIOError");
}

TEST(FilesErrors, DescribePassesOtherExceptionsOn) {
    try {
        Describe([] { throw ExceptionPL("not a file error"); });
        FAIL() << "swallowed";
    } catch (const ExceptionPL& error) {
        EXPECT_STREQ(error.what(), "not a file error");
    }
}

TEST(FilesErrors, CapturedErrorsKeepClassAndCode) {
    std::unique_ptr<CaughtException> caught;
    std::thread([&caught] {
        try {
            // In the switch, 3 belongs to DirectoryNotFoundError. The unusual pair shows that
            // class and code are both carried over, and that neither is worked out from the other.
            throw FileNotFoundError(3);
        } catch (...) {
            caught = CaptureCurrentException();
        }
    }).join();
    try {
        // The throwing thread has ended by now, so the captured error must not depend on it; join
        // also makes its write to caught visible here.
        RethrowCaughtException(std::move(caught));
        FAIL() << "nothing thrown";
    } catch (const FileNotFoundError& error) {
        EXPECT_EQ(error.GetCode(), 3u);
    }
}

}  // namespace
