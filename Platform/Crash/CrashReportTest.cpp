/*
 * Follows a report from a real throw through to its text and file. ReportFor throws, catches and
 * describes an exception, which the content tests compare with the expected class, message and
 * stack. The layout test formats a report filled in by hand, and the folder tests write into a
 * temporary folder and read the files back.
 */
#include "Platform/Crash/CrashReport.h"
#include "Platform/Crash/CrashReportError.h"
#include "Platform/Crash/ThrowStack.h"

#include "Platform/Crash/CrashReportInternal.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Windows/Service/CrashHandlingInternal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

[[gnu::noinline]] void CrashReportTestThrow() { throw ExceptionPL("disk on fire"); }

namespace {

class CrashReportFolder : public ::testing::Test {
protected:
    test_support::TemporaryFolder folder_{"vnt-crash"};
};

template <typename Throw>
CrashReport ReportFor(Throw raise) {
    // The description is made inside the handler, where the exception is still current. If raise
    // returns normally, the caller gets an empty report.
    try {
        raise();
    } catch (...) {
        return DescribeCurrentExceptionForReport();
    }
    return {};
}

}  // namespace

TEST(CrashReportContent, ClassAndMessageOfTheHandledException) {
    struct Case {
        CrashReport report;
        const char* exceptionClass;
        const char* message;
    };
    // An int has no what(), so it gets the fixed message, while its class name is still found from
    // the type.
    const Case cases[] = {
        {ReportFor([] { throw ExceptionPL("disk on fire"); }), "ExceptionPL", "disk on fire"},
        {ReportFor([] { throw NotANumeral(); }), "NotANumeral", "class NotANumeral"},
        {ReportFor([] { throw std::runtime_error("plain"); }), "std::runtime_error", "plain"},
        {ReportFor([] { throw 42; }), "int", "No diagnostic message available"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.report.exceptionClass, c.exceptionClass);
        EXPECT_EQ(c.report.message, c.message);
    }
}

TEST(CrashReportContent, StackComesFromTheThrowWhenRecording) {
    EnableThrowStackRecording(true);
    CrashReport recorded = ReportFor(CrashReportTestThrow);
    // The switch applies to the whole process, so it is turned off again here. The next throw has
    // the same class but takes a fresh record without frames, which keeps the first stack from
    // being reported again.
    EnableThrowStackRecording(false);
    CrashReport unrecorded = ReportFor(CrashReportTestThrow);

    ASSERT_TRUE(recorded.stackRecorded);
    ASSERT_FALSE(recorded.stack.empty());
    // rfind with position 0 tests for a prefix; the offset, module and address that follow differ
    // between builds and runs.
    EXPECT_EQ(recorded.stack[0].rfind("#0 CrashReportTestThrow()", 0), 0u) << recorded.stack[0];
    EXPECT_FALSE(unrecorded.stackRecorded);
    EXPECT_TRUE(unrecorded.stack.empty());
}

TEST(CrashReportContent, TextLayout) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    CrashReport report;
    report.exceptionClass = "NumeralTooLarge";
    report.message = "class NumeralTooLarge";
    report.stackRecorded = true;
    report.stack = {"#0 Parse() +0x10 in /bin/x [0x1]", "#1 main +0x20 in /bin/x [0x2]"};
    // 86400 seconds are exactly one day after the epoch, so with the zone set to UTC the time line
    // is midnight on 2 January 1970.
    EXPECT_EQ(FormatCrashReport(report, 86400, "vntsample", 77, 78, "/opt/vantrel/bin/vntsample"),
              "Crash report\n"
              "Time: 1970-01-02 00:00:00 +0000\n"
              "Process: vntsample (process 77, thread 78)\n"
              "Executable: /opt/vantrel/bin/vntsample\n"
              "Exception class: NumeralTooLarge\n"
              "Message: class NumeralTooLarge\n"
              "Stack at the throw:\n"
              "  #0 Parse() +0x10 in /bin/x [0x1]\n"
              "  #1 main +0x20 in /bin/x [0x2]\n");
    report.stackRecorded = false;
    report.stack.clear();
    EXPECT_NE(FormatCrashReport(report, 0, "p", 1, 1, "/p").find("\nStack at the throw: not recorded\n"),
              std::string::npos);
}

TEST_F(CrashReportFolder, ReportsGetTheirOwnFilesInANewFolder) {
    CrashReport report = ReportFor([] { throw ExceptionPL("first"); });
    // Neither of the two levels exists yet, so the first write has to create both.
    const std::string folder = folder_.Path() + "/root/CrashReports";
    std::string first = WriteCrashReport(report, folder);
    report.message = "second";
    // Usually this falls in the same second as the first write and gets the suffix "-2"; otherwise
    // the time stamp differs. The names are distinct either way.
    std::string second = WriteCrashReport(report, folder);

    EXPECT_NE(first, second);
    EXPECT_EQ(std::filesystem::path(first).parent_path(), folder);
    EXPECT_EQ(std::filesystem::path(first).extension(), ".txt");
    // The prefix is the running program's own name, so the test relies on its executable being
    // called platform_crash_test.
    EXPECT_EQ(std::filesystem::path(first).filename().string().rfind("platform_crash_test-", 0), 0u);
    std::string text = test_support::ReadWholeFile(first);
    EXPECT_EQ(text.rfind("Crash report\n", 0), 0u);
    EXPECT_NE(text.find("\nException class: ExceptionPL\nMessage: first\n"), std::string::npos) << text;
    EXPECT_NE(test_support::ReadWholeFile(second).find("\nMessage: second\n"), std::string::npos);
}

TEST_F(CrashReportFolder, AnUnusableFolderIsReported) {
    // A regular file where a parent folder is needed makes the creation fail even for root, whom
    // permission bits would not stop.
    std::ofstream(folder_.Path() + "/file") << "x";
    EXPECT_THROW(WriteCrashReport(CrashReport{}, folder_.Path() + "/file/sub"), CrashReportError);
}
