/*
 * Checks which exceptions leave a crash report, and that the failure itself carries on as if
 * nothing had been written. A typical test stores a MINIDUMP_TYPE value below a temporary
 * installation root, lets an exception reach the crash handling, and then looks at the files in
 * var/crash. Exceptions are raised in the test process, in a forked child that is being traced, or
 * in the probe program, where an uncaught one ends the process. The root has to be set first,
 * since the setting and the reports are both found through it.
 */
#include "Windows/Service/ServiceTestSupport.h"

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/SettingsStore/SettingsStore.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Windows/Service/CrashHandling.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include "Sharewell/TestSupport/BuildPath.h"

using service_test::ChildProcess;
using test_support::TemporaryFolder;

[[gnu::noinline]] void CrashHandlingTestThrow() { throw ExceptionPL("handled failure"); }

namespace {

const std::string kProbe = VNT_SERVICE_PROBE;

// The marker is a second base class here, and the handling recognises it by catching
// NonDumpableException by reference, so a class it has never heard of is left out too.
class LocalNonDumpable : public ExceptionPL, public NonDumpableException {
public:
    LocalNonDumpable() : ExceptionPL("quiet") {}
};

// An installation root of its own, holding the per-user settings hive.
class ServiceCrashHandling : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("VNT_INSTALL_ROOT", root_.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv("VNT_INSTALL_ROOT"); }

    // Without a type the value is deleted but the key stays, which gives the "value missing" case
    // even after an earlier call stored a number.
    void SetDumpType(std::optional<std::uint32_t> type) {
        std::unique_ptr<SettingsKey> key;
        ASSERT_EQ(SettingsKey::currentUser.Create("Software\\Vantrel", SettingsAccess::All, key), 0u);
        if (!type) {
            key->DeleteValue("MINIDUMP_TYPE");
            return;
        }
        // The number is stored as four bytes, lowest first: type 1 becomes 01 00 00 00.
        unsigned char bytes[4] = {static_cast<unsigned char>(*type), static_cast<unsigned char>(*type >> 8),
                                  static_cast<unsigned char>(*type >> 16), static_cast<unsigned char>(*type >> 24)};
        ASSERT_EQ(key->SetValue("MINIDUMP_TYPE", SettingsType::Number, ConstData(bytes, 4)), 0u);
    }
    std::vector<std::string> Reports() const { return service_test::ListDirectory(root_.Path() + "/var/crash"); }
    // Gives an empty text both for no report and for several, so a search in the result fails
    // unless exactly one was written.
    std::string OnlyReport() const {
        auto reports = Reports();
        return reports.size() == 1 ? test_support::ReadWholeFile(root_.Path() + "/var/crash/" + reports[0]) : "";
    }

    TemporaryFolder root_;
};

int ExitSignal(int status) { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }

}  // namespace

TEST_F(ServiceCrashHandling, WhichFailuresGetAReport) {
    struct Case {
        const char* what;
        std::function<void()> raise;
        std::optional<std::uint32_t> dumpType;
        bool reported;
    };
    const Case cases[] = {
        {"message exception", [] { throw ExceptionPL("boom"); }, 1, true},
        {"member-less exception", [] { throw NotANumeral(); }, 2, true},
        {"standard exception", [] { throw std::runtime_error("plain"); }, 1, true},
        {"not a class", [] { throw 42; }, 1, true},
        {"non-dumpable message exception", [] { throw NonDumpableExceptionPL("quiet"); }, 1, false},
        {"user cancelled", [] { throw UserCancelled(); }, 1, false},
        {"own non-dumpable class", [] { throw LocalNonDumpable(); }, 1, false},
        {"reports off", [] { throw ExceptionPL("boom"); }, 0, false},
        {"no setting", [] { throw ExceptionPL("boom"); }, std::nullopt, false},
    };
    // The cases share one folder and its reports pile up, so each case is judged by the growth:
    // the first four bring the count from 0 to 4, the other five leave it at 4.
    for (const Case& c : cases) {
        SetDumpType(c.dumpType);
        size_t before = Reports().size();
        bool written = false;
        try {
            c.raise();
        } catch (...) {
            written = WriteCrashDumpIfEnabled();
        }
        EXPECT_EQ(written, c.reported) << c.what;
        EXPECT_EQ(Reports().size(), before + (c.reported ? 1 : 0)) << c.what;
    }
}

TEST_F(ServiceCrashHandling, TheFailureTravelsOnUnchanged) {
    SetDumpType(1);
    try {
        RunWithCrashHandling(CrashHandlingTestThrow);
        ADD_FAILURE() << "nothing escaped";
    } catch (const ExceptionPL& error) {
        EXPECT_STREQ(error.what(), "handled failure");
    }
    std::string report = OnlyReport();
    EXPECT_NE(report.find("\nException class: ExceptionPL\nMessage: handled failure\n"), std::string::npos) << report;
    // A body that returns normally has its value passed through and adds no report, so the count
    // below is still the one from the throw above.
    EXPECT_EQ(RunWithCrashHandling([] { return 7; }), 7);
    EXPECT_EQ(Reports().size(), 1u);
}

// With no exception being handled, std::current_exception is null and the call answers false
// although reports are switched on.
TEST_F(ServiceCrashHandling, NothingOutsideAHandler) {
    SetDumpType(1);
    EXPECT_FALSE(WriteCrashDumpIfEnabled());
    EXPECT_TRUE(Reports().empty());
}

TEST_F(ServiceCrashHandling, NoReportWhileADebuggerIsAttached) {
    SetDumpType(1);
    // Tracing is requested in a child because PTRACE_TRACEME makes the parent its tracer. The
    // child answers by exit code: 0 for no report, 1 for a report, 2 when ptrace was refused. It
    // leaves through _exit so that it runs neither the fixture's clean-up nor the rest of the test
    // program.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(2);
        try {
            throw ExceptionPL("under a debugger");
        } catch (...) {
            ::_exit(WriteCrashDumpIfEnabled() ? 1 : 0);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "ptrace is not permitted here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(ServiceCrashHandling, AnUncaughtFailureOfAProgramLeavesAReport) {
    SetDumpType(1);
    ChildProcess probe(kProbe, {}, {{"VNT_PROBE_MODE", "dumpable"}});
    int status = probe.Finish();
    // The report is written while the exception is on its way out; it is then rethrown, finds no
    // handler in the probe's main, and std::terminate aborts the process. SIGABRT therefore shows
    // that the failure was not swallowed.
    EXPECT_EQ(ExitSignal(status), SIGABRT) << probe.Output();
    std::string report = OnlyReport();
    EXPECT_NE(report.find("\nException class: NumeralTooLarge\nMessage: class NumeralTooLarge\n"), std::string::npos)
        << report;
    // Frame 0 has to be the throwing function itself, which works because the probe keeps that
    // function out of line.
    EXPECT_NE(report.find("\nStack at the throw:\n  #0 ProbeThrowDumpable() +0x"), std::string::npos) << report;
    EXPECT_NE(report.find("Process: windows_service_probe (process "), std::string::npos) << report;
    EXPECT_NE(probe.Output().find("Crash report written to " + root_.Path() + "/var/crash/"), std::string::npos)
        << probe.Output();
}

TEST_F(ServiceCrashHandling, UncaughtFailuresWithoutAReport) {
    struct Case {
        const char* mode;
        std::uint32_t dumpType;
    };
    // One setting is varied at a time: an exception that is never reported with reports on, then a
    // reportable one with reports off. Both still abort.
    for (const Case& c : {Case{"nondumpable", 1}, Case{"dumpable", 0}}) {
        SetDumpType(c.dumpType);
        ChildProcess probe(kProbe, {}, {{"VNT_PROBE_MODE", c.mode}});
        EXPECT_EQ(ExitSignal(probe.Finish()), SIGABRT) << c.mode << probe.Output();
        EXPECT_TRUE(Reports().empty()) << c.mode;
    }
}
