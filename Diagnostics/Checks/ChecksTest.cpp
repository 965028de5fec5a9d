// The checks one by one, against the settings store of a temporary
// installation root, real processes and unit files, and loopback peers.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Diagnostics/Checks/DatabaseLoginTest.h"
#include "Diagnostics/Checks/InstallationSettings.h"
#include "Diagnostics/Checks/ReportedDatabaseTest.h"
#include "Diagnostics/Checks/ServiceState.h"
#include "Diagnostics/Checks/TestGroups.h"
#include "Platform/ServiceControl/UnitFile.h"
#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/SystemError/Error.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"
#include "Windows/Registry/Registry.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryKeyInternal.h"
#include "Windows/Service/ServiceTestSupport.h"

namespace {

using namespace std::string_literals;

// Writes the raw bytes under HKEY_LOCAL_MACHINE, creating the key when it is not there yet. The
// ASSERT leaves this helper and not the calling test: a failed write marks the test as failed, but
// its later steps still run.
void Put(const std::string& key, const std::string& name, std::uint32_t type, const std::string& data) {
    const RegistryKey opened = CreateRegistryKeyWithAccess(HKEY_LOCAL_MACHINE, key, KEY_ALL_ACCESS);
    ASSERT_EQ(opened->SetValue(name, type, ConstData(data)), SettingsResult::Success) << key << "\\" << name;
}
void PutText(const std::string& key, const std::string& name, const std::string& text) { Put(key, name, REG_SZ, text); }
// Stores the number as four bytes, lowest first, whatever the byte order of the machine: 8080 is
// 0x1F90 and becomes 90 1F 00 00.
void PutNumber(const std::string& key, const std::string& name, std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    Put(key, name, REG_DWORD, bytes);
}

// An environment variable set for one test.
class ScopedVariable {
public:
    // Copies the old value before setenv runs, because the pointer from getenv may no longer be
    // valid afterwards. Just the pointer to the name is kept, so the name must outlive the object;
    // the callers here pass string literals.
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was not set before is removed again rather than left empty, as programs can
    // tell the two apart. Nested objects for one name unwind in reverse order, so the outer value
    // comes back when the inner scope ends.
    ~ScopedVariable() {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

// A fresh installation root with its own unit directory.
class DiagnosticChecks : public ::testing::Test {
protected:
    // The same path is spelled out again where units_ is initialised; the two must stay equal, or
    // units would be looked for in another folder than the one SetUp creates.
    std::string UnitDirectory() const { return root_.Path() + "/units"; }
    // Writes a unit for the fixture's own installation root. Without an account argument the
    // unit's account stays empty, which the account test relies on.
    void InstallUnit(const std::string& service, const std::string& executable, const std::string& account = "") {
        ServiceUnit unit;
        unit.serviceName = service;
        unit.executable = executable;
        unit.account = account;
        unit.installationRoot = root_.Path();
        ASSERT_TRUE(InstallServiceUnit(unit));
    }
    // A program of the given installation that waits until the test ends it;
    // it says when it runs as itself.
    std::unique_ptr<service_test::ChildProcess> Sleeper(const std::string& installationRoot,
                                                        std::map<std::string, std::string> environment = {}) {
        // Set last, so it replaces a value of the same name in the caller's map. It ties the
        // process to an installation: the services test starts the same program under another root
        // and expects it not to count.
        environment["VNT_INSTALL_ROOT"] = installationRoot;
        auto child = std::make_unique<service_test::ChildProcess>(
            kSleeper, std::vector<std::string>{"-c", "print('ready', flush=True); import time; time.sleep(300)"},
            environment);
        // Waiting for the line closes a race: until the child has become the Python program, a
        // check that looks for that program could miss it. The script flushes the line because
        // Python holds back output that does not go to a terminal.
        EXPECT_TRUE(child->WaitForLineContaining("ready")) << child->Output();
        return child;
    }
    // This path may be a symbolic link to a versioned program. Tests that name the program in the
    // settings therefore resolve it with canonical first, to get the file that really runs.
    static constexpr const char* kSleeper = "/usr/bin/python3";

    // Must be declared before units_, whose initialiser asks it for the path. Members are
    // destroyed in reverse order, so the variables are restored before the root goes away.
    TemporaryInstallationRoot root_;
    ScopedVariable units_{"VNT_SYSTEMD_UNIT_DIR", root_.Path() + "/units"};
    // The control program test puts its own ScopedVariable over this one; the fixture's value
    // returns when that object goes out of scope.
    ScopedVariable noServiceManager_{"VNT_SYSTEMCTL", ""};

    // Runs after the members are built, so the root exists and the variable already names this
    // directory.
    void SetUp() override { std::filesystem::create_directories(UnitDirectory()); }
};

// Deleter that ends a sleeper with its scope, so that a check made right after the closing brace
// sees the process gone. The signal has to come before Finish, since the program would otherwise
// sleep on for up to 300 seconds. Callers hand over the pointer with release(), which takes it
// away from the default deleter.
struct Ended {
    void operator()(service_test::ChildProcess* child) const {
        child->Signal(SIGKILL);
        child->Finish();
        delete child;
    }
};

}  // namespace

// Checks what a check inherits when it overrides nothing but Run: its sentences, its help link and
// its severity flag.
TEST_F(DiagnosticChecks, BaseSentencesAndHelpLinks) {
    struct Plain : DiagnosticTest {
        using DiagnosticTest::DiagnosticTest;
        // 7 is a code the base class has no sentence for, so asking for its text reaches the
        // fallback.
        std::int32_t Run() override { return 7; }
    };
    const Plain test("Title", "no_webserver", false);
    EXPECT_EQ(test.ResultText(0), "Test succeeded");
    EXPECT_EQ(test.ResultText(7), "Unknown test result");
    EXPECT_EQ(test.HelpLink(), "http://support.vantrel.example/cgi-bin/kbdirect.pl?vntproblem=no_webserver");
    EXPECT_FALSE(test.IsFailureSeverity());

    // The setting replaces the default support server. Its text ends in a slash, and the expected
    // link still has a single slash before cgi-bin, so the two parts must not each add one.
    PutText(kDiagnosticsKeyPath, "SupportServer", "https://help.example.org/");
    EXPECT_EQ(MakeHelpLink("no_client"), "https://help.example.org/cgi-bin/kbdirect.pl?vntproblem=no_client");
}

// The port is kept as text and comes back as text, and 52311 stands in whenever the setting gives
// no usable positive number.
TEST_F(DiagnosticChecks, ServerPortFromTheSettings) {
    EXPECT_EQ(GetServerPort(), "52311") << "no value";
    // Reading is lenient at both ends: " 8080x" gives 8080, because the leading blank is skipped
    // and the digits end at the x, and "+443" loses its sign. Zero, a negative number and plain
    // letters fall back to 52311.
    const struct {
        std::string text;
        std::string port;
    } cases[] = {{"0", "52311"},     {"-5", "52311"}, {"abc", "52311"},  {"", "52311"},
                 {" 8080x", "8080"}, {"+443", "443"}, {"52312", "52312"}};
    for (const auto& c : cases) {
        PutText(kServerKeyPath, "Port", c.text);
        EXPECT_EQ(GetServerPort(), c.port) << "\"" << c.text << "\"";
    }
    // Replaces the text value of the last case with a REG_DWORD. The number itself would be a good
    // port, but the type is wrong, so the default applies.
    PutNumber(kServerKeyPath, "Port", 8080);
    EXPECT_EQ(GetServerPort(), "52311") << "a number value";
}

// Covers two settings readers: the host taken out of the installer's address, and the flag that
// must be a number other than 0.
TEST_F(DiagnosticChecks, InstallerHostNameAndWebReportsFlag) {
    EXPECT_EQ(GetInstallerHostName(), "127.0.0.1") << "no value";
    // The first case loses scheme, port and path. The second has no port and keeps its path, so
    // the cut is made at the port's colon and not at the slash. Without a scheme the text comes
    // back whole, port included.
    const struct {
        std::string text;
        std::string host;
    } cases[] = {{"http://server.example:52311/path", "server.example"},
                 {"https://server.example/path", "server.example/path"},
                 {"server.example/path", "server.example/path"},
                 {"server.example:52311", "server.example:52311"}};
    for (const auto& c : cases) {
        PutText(kInstallerKeyPath, "Hostname", c.text);
        EXPECT_EQ(GetInstallerHostName(), c.host) << c.text;
    }

    EXPECT_FALSE(IsWebReportsInstalled());
    PutNumber(kServerKeyPath, "VNTWebReportsInstalled", 0);
    EXPECT_FALSE(IsWebReportsInstalled());
    PutNumber(kServerKeyPath, "VNTWebReportsInstalled", 1);
    EXPECT_TRUE(IsWebReportsInstalled());
    // Overwrites the number 1 that has just passed with the text "1", so the type is the one thing
    // that can turn the answer.
    PutText(kServerKeyPath, "VNTWebReportsInstalled", "1");
    EXPECT_FALSE(IsWebReportsInstalled()) << "a text is no number";
}

// Unlike the lenient readers above, these three raise an exception when a key or value is missing,
// empty or of another type.
TEST_F(DiagnosticChecks, RequiredReadsRaiseOnAnythingUnusual) {
    const std::string key = "Software\\Test";
    // Has to come before the writes: Put creates the key, and this case needs it absent. A missing
    // key raises another exception than a missing value in a key that exists, which is tried
    // below.
    EXPECT_THROW(ReadRequiredRegistryText(key, "Name"), Windows::Error);
    PutNumber(key, "Number", 42);
    // The s suffix keeps the bytes after the embedded null in the string; a plain literal would
    // end at it. The reader is expected to stop there and return "value".
    PutText(key, "Text", "value\0tail"s);
    PutText(key, "Empty", "");
    // The empty entry between "np" and "tcp" is skipped and does not end the list, so three names
    // come back and not just the first.
    Put(key, "List", REG_MULTI_SZ, "np\0\0tcp\0via\0\0"s);
    EXPECT_EQ(ReadRequiredRegistryNumber(key, "Number"), 42u);
    EXPECT_EQ(ReadRequiredRegistryText(key, "Text"), "value");
    EXPECT_EQ(ReadRequiredRegistryTextList(key, "List"), (std::vector<std::string>{"np", "tcp", "via"}));
    // A value that is not there and one that holds an empty text raise the same exception, so a
    // caller cannot tell them apart by type.
    EXPECT_THROW(ReadRequiredRegistryText(key, "Missing"), Windows::RegistryValueIsEmpty);
    EXPECT_THROW(ReadRequiredRegistryText(key, "Empty"), Windows::RegistryValueIsEmpty);
    EXPECT_THROW(ReadRequiredRegistryText(key, "Number"), Windows::WrongRegistryType);
    EXPECT_THROW(ReadRequiredRegistryNumber(key, "Text"), Windows::WrongRegistryType);
    EXPECT_THROW(ReadRequiredRegistryTextList(key, "Text"), Windows::WrongRegistryType);
}

// Follows one service name through its states: unknown, running from the console, installed but
// stopped, running for another installation, running for this one, and unreadable. The steps build
// on each other, as the settings and the unit stay in place between them.
TEST_F(DiagnosticChecks, ServicesByTheirUnitsAndTheProcessesOfThisInstallation) {
    const ServiceExistenceTest installed("installed", "VantrelProbe", ServiceExistenceTest::MustExist, "id", true);
    const ServiceExistenceTest running("running", "VantrelProbe", ServiceExistenceTest::MustRun, "id", true);
    // Takes the check by value, so the const objects above can be run through a copy. What a run
    // stores is dropped with the copy, and the sentences asked for below come from the code alone.
    auto code = [](ServiceExistenceTest test) { return test.Run(); };

    EXPECT_EQ(code(installed), ServiceExistenceTest::DoesNotExist);
    EXPECT_EQ(code(running), ServiceExistenceTest::DoesNotExist);
    EXPECT_EQ(running.ResultText(3), "The service does not exist");
    {
        // No unit, but started in the console in this installation: it is
        // there, and runs.
        PutText(kDiagnosticsProcessesKeyPath, "VantrelProbe", std::filesystem::canonical(kSleeper).string());
        std::unique_ptr<service_test::ChildProcess, Ended> console(Sleeper(root_.Path()).release());
        EXPECT_EQ(code(running), ServiceExistenceTest::Passed);
        EXPECT_EQ(code(installed), ServiceExistenceTest::Passed);
        EXPECT_TRUE(IsServicePresent("VantrelProbe"));
    }
    // The setting still names the program, so the answer turns on the process alone.
    EXPECT_FALSE(IsServicePresent("VantrelProbe")) << "after the console's process ended";
    EXPECT_EQ(code(installed), ServiceExistenceTest::DoesNotExist) << "after the console's process ended";
    // Removed so that the following steps take the program from the unit and not from this
    // setting.
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, kDiagnosticsProcessesKeyPath, "VantrelProbe");

    // From here on the unit exists, so a stopped service gives NotRunning where it gave
    // DoesNotExist before.
    InstallUnit("VantrelProbe", kSleeper);
    EXPECT_EQ(code(installed), ServiceExistenceTest::Passed) << "installed, stopped";
    EXPECT_EQ(code(running), ServiceExistenceTest::NotRunning);
    EXPECT_EQ(running.ResultText(2), "The service exists, but is not running");

    {
        // The program runs, but for another installation.
        test_support::TemporaryFolder other("vnt-other-root");
        // Same program as the unit names, but started with the other folder as its installation
        // root.
        std::unique_ptr<service_test::ChildProcess, Ended> elsewhere(Sleeper(other.Path()).release());
        EXPECT_EQ(code(running), ServiceExistenceTest::NotRunning);
    }
    {
        std::unique_ptr<service_test::ChildProcess, Ended> here(Sleeper(root_.Path()).release());
        EXPECT_EQ(code(running), ServiceExistenceTest::Passed);
        // The settings may name another program for the service.
        PutText(kDiagnosticsProcessesKeyPath, "VantrelProbe", "true");
        EXPECT_EQ(code(running), ServiceExistenceTest::NotRunning);
        // Uses the file name of the resolved program, for instance python3.11 where python3 is a
        // link, because the running process carries that name.
        PutText(kDiagnosticsProcessesKeyPath, "VantrelProbe", std::filesystem::canonical(kSleeper).filename().string());
        EXPECT_EQ(code(running), ServiceExistenceTest::Passed) << "a bare name is the program's file name";
    }
    EXPECT_EQ(code(running), ServiceExistenceTest::NotRunning) << "after the process ended";

    // An unreadable unit file cannot tell.
    if (::geteuid() != 0) {
        // Takes the rights from the file and not from the folder, so the unit can still be found
        // but not opened. That must give QueryFailed and not DoesNotExist.
        ASSERT_EQ(::chmod((UnitDirectory() + "/VantrelProbe.service").c_str(), 0), 0);
        EXPECT_EQ(code(installed), ServiceExistenceTest::QueryFailed);
        EXPECT_EQ(installed.ResultText(1), "Unable to query service status");
    }
}

// Here the running state comes from a control program's exit code, with the console process as the
// second way to count as running.
TEST_F(DiagnosticChecks, ServicesThroughTheServiceManagersControlProgram) {
    InstallUnit("VantrelProbe", "/usr/bin/sleep");
    test_support::TemporaryFolder folder("vnt-systemctl");
    // A stand-in control program: "is-active" answers what the file says.
    const std::string answer = folder.Path("answer");
    // Exits with 9 for any other arguments, so a changed command line shows up as a failed
    // expectation. Otherwise it reads the answer file anew at each call, which lets the test
    // change the state without touching the script.
    const std::string program = folder.Write("systemctl",
                                             "#!/bin/sh\n"
                                             "[ \"$1 $2 $3\" = \"is-active --quiet VantrelProbe.service\" ] || exit 9\n"
                                             "exit $(cat '" +
                                                 answer + "')\n");
    // The file is written as plain text and must be made executable before the check can start it.
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    // Covers the fixture's value for the rest of this test.
    const ScopedVariable control("VNT_SYSTEMCTL", program);
    ServiceExistenceTest running("running", "VantrelProbe", ServiceExistenceTest::MustRun, "id", true);

    // systemctl is-active exits with 0 for an active unit and with a nonzero code, usually 3, for
    // an inactive one; the two answers used here follow that.
    folder.Write("answer", "0");
    EXPECT_EQ(running.Run(), ServiceExistenceTest::Passed);
    folder.Write("answer", "3");
    EXPECT_EQ(running.Run(), ServiceExistenceTest::NotRunning);
    {
        // Installed, but started in the console rather than by the service
        // manager: it runs all the same.
        PutText(kDiagnosticsProcessesKeyPath, "VantrelProbe", std::filesystem::canonical(kSleeper).string());
        std::unique_ptr<service_test::ChildProcess, Ended> console(Sleeper(root_.Path()).release());
        EXPECT_EQ(running.Run(), ServiceExistenceTest::Passed);
    }
    EXPECT_EQ(running.Run(), ServiceExistenceTest::NotRunning) << "after the console's process ended";
    {
        const ScopedVariable missing("VNT_SYSTEMCTL", folder.Path("no-such-program"));
        EXPECT_EQ(running.Run(), ServiceExistenceTest::QueryFailed);
    }
}

// Three signs count, and one is enough: the setting, a running server process, or an installed
// unit.
TEST_F(DiagnosticChecks, WebReportsAreInstalledByTheSettingsOrByTheirServer) {
    EXPECT_FALSE(AreWebReportsInstalled()) << "no setting, no unit, no process";
    PutNumber(kServerKeyPath, "VNTWebReportsInstalled", 1);
    EXPECT_TRUE(AreWebReportsInstalled());
    // Leaves the setting at 0 for the rest of the test, so a later yes has to come from the
    // process or the unit.
    PutNumber(kServerKeyPath, "VNTWebReportsInstalled", 0);
    EXPECT_FALSE(AreWebReportsInstalled());
    {
        // The server started in the console, without the setting.
        PutText(kDiagnosticsProcessesKeyPath, kWebReportsServiceChecked, std::filesystem::canonical(kSleeper).string());
        std::unique_ptr<service_test::ChildProcess, Ended> console(Sleeper(root_.Path()).release());
        EXPECT_TRUE(AreWebReportsInstalled());
    }
    EXPECT_FALSE(AreWebReportsInstalled()) << "after the console's process ended";
    // The process is gone by now and the unit is not started, so being installed is enough here.
    InstallUnit(kWebReportsServiceChecked, kSleeper);
    EXPECT_TRUE(AreWebReportsInstalled()) << "installed, stopped";
}

// A missing unit and a unit without an account both give SYSTEM; a named account is returned as it
// stands.
TEST_F(DiagnosticChecks, ServiceAccountFromTheUnit) {
    EXPECT_EQ(GetServiceAccountName("VNTRootServer"), "SYSTEM") << "no unit";
    InstallUnit("VNTRootServer", "/usr/bin/sleep");
    EXPECT_EQ(GetServiceAccountName("VNTRootServer"), "SYSTEM") << "no account";
    // Removes the unit without an account, so that the name read next can come only from the unit
    // installed after it.
    ASSERT_TRUE(RemoveServiceUnit("VNTRootServer"));
    InstallUnit("VNTRootServer", "/usr/bin/sleep", "vantrel");
    EXPECT_EQ(GetServiceAccountName("VNTRootServer"), "vantrel");
}

// Runs the check against a scripted peer, then against addresses that fail before an HTTP status
// can arrive, and last without a place for the answer.
TEST_F(DiagnosticChecks, PlugInAnswersByStatus) {
    // One reply per request, in this order: the first Run gets 200 and the second 404. The third
    // Run of the same object, at the end of the test, needs no reply, because it fails before it
    // connects.
    test_support::ScriptedHTTPPeer peer({test_support::StatusReply(200, "fine"), test_support::StatusReply(404, "")});
    CGIDiagnosticTest test("Plugin", peer.URL("/cgi-bin/vivazododuvo/PostResults.exe"), "postresults_failed", true);
    EXPECT_EQ(test.Run(), CGIDiagnosticTest::Passed);
    // Pins the request line exactly, path, method and protocol version, as the peer received it.
    EXPECT_NE(peer.Request(0).find("GET /cgi-bin/vivazododuvo/PostResults.exe HTTP/1.0\r\n"), std::string::npos)
        << peer.Request(0);
    EXPECT_EQ(test.Run(), CGIDiagnosticTest::BadStatus);
    // The sentence takes the 404 from the object, so it has to be asked for after the run that got
    // it.
    EXPECT_EQ(test.ResultText(2), "The HTTP request failed with status 404");

    // Nothing listens on this port, so the connection is refused; the client returns -8, which the
    // sentence shows by its name.
    CGIDiagnosticTest refused("Plugin", "http://127.0.0.1:" + std::to_string(test_support::UnusedPort()) + "/x", "id",
                              true);
    EXPECT_EQ(refused.Run(), CGIDiagnosticTest::RequestFailed);
    EXPECT_EQ(refused.ResultText(1), "The GetHttp call failed with error err_SOCKET_CONNECT");

    // The client turns the scheme down with -2, so no server is needed at that address.
    CGIDiagnosticTest notHttp("Plugin", "ftp://127.0.0.1/x", "id", true);
    EXPECT_EQ(notHttp.Run(), CGIDiagnosticTest::RequestFailed);
    EXPECT_EQ(notHttp.ResultText(1), "The GetHttp call failed with error err_PROTOCOL");
    // A code the check does not know goes on to the base class and gets its general sentence.
    EXPECT_EQ(notHttp.ResultText(9), "Unknown test result");

    // No temporary file for the answer: the client's file-open failure.
    test_support::TemporaryFolder folder("vnt-no-temp");
    // Names a folder that was never created, so making the temporary file throws and Run reports
    // the client's file-open code itself. The object is declared after the folder, so the variable
    // is restored before the folder is removed.
    const ScopedVariable missingTemporaryFolder("TMPDIR", folder.Path("missing"));
    EXPECT_EQ(test.Run(), CGIDiagnosticTest::RequestFailed);
    EXPECT_EQ(test.ResultText(1), "The GetHttp call failed with error err_FILE_OPEN");
}

// The table repeats the names on purpose, so that a changed or swapped case in the function is
// noticed. Its last three codes have no name: -14 lies in the gap between -13 and -20, and 0 and 1
// are not negative.
TEST(DiagnosticCheckTexts, GetPostReturnCodeNames) {
    const std::map<std::int32_t, std::string> names = {{-1, "err_SOCKET_START"},
                                                       {-2, "err_PROTOCOL"},
                                                       {-3, "err_MEMORY"},
                                                       {-4, "err_NOFILE"},
                                                       {-5, "err_FILE_OPEN"},
                                                       {-6, "err_BAD_SERVERNAME"},
                                                       {-7, "err_SOCKET_CREATE"},
                                                       {-8, "err_SOCKET_CONNECT"},
                                                       {-9, "err_SOCKET_SEND"},
                                                       {-10, "err_SOCKET_RECEIVE"},
                                                       {-11, "err_SSL1"},
                                                       {-12, "err_SSL2"},
                                                       {-13, "err_SSL3"},
                                                       {-20, "err_BAD_URL"},
                                                       {-21, "err_PROXY_CONNECT"},
                                                       {-22, "err_THREAD_STARTUP"},
                                                       {-23, "err_THREAD_EXCEPTION"},
                                                       {-24, "err_THREAD_STARTUP2"},
                                                       {-25, "err_THREAD_STARTUP3"},
                                                       {-100, "err_CANCEL"},
                                                       {-101, "err_ERROR"},
                                                       {-14, "(unknown error)"},
                                                       {0, "(unknown error)"},
                                                       {1, "(unknown error)"}};
    for (const auto& [code, name] : names) EXPECT_EQ(GetPostReturnCodeName(code), name) << code;
}

// The check polls a value that the service writes, and gives up after a fixed number of pauses.
TEST_F(DiagnosticChecks, GatherConnectivityFromItsLastReport) {
    int pauses = 0;
    VNTGatherConnectivityTest test("title", "vntgather_connectivity_failure", true);
    // Replaces the real waiting, so the test does not sleep; 15 pauses of 200 ms would be three
    // seconds. The lambda holds a reference to the counter, which must outlive the check's last
    // run.
    test.SetPause([&](std::chrono::milliseconds interval) {
        EXPECT_EQ(interval, std::chrono::milliseconds(200));
        ++pauses;
    });
    EXPECT_EQ(test.Run(), VNTGatherConnectivityTest::NotReported);
    EXPECT_EQ(pauses, 15);
    EXPECT_EQ(test.ResultText(1), "VNTGather has not reported on it's connectivity");

    // With a report in place the value alone decides: 24 passes here and 16 does further down,
    // while 8 does not.
    PutNumber(kGatherServiceKeyPath, "ConnectivityTestResult", 24);
    EXPECT_EQ(test.Run(), VNTGatherConnectivityTest::Passed);
    PutNumber(kGatherServiceKeyPath, "ConnectivityTestResult", 8);
    EXPECT_EQ(test.Run(), VNTGatherConnectivityTest::NotConnected);
    EXPECT_EQ(test.ResultText(2), "VNTGather reports it is not connected to the internet");

    // A report that comes while the check waits is taken.
    ASSERT_TRUE(DeleteRegistryValue(HKEY_LOCAL_MACHINE, kGatherServiceKeyPath, "ConnectivityTestResult"));
    pauses = 0;
    test.SetPause([&](std::chrono::milliseconds) {
        // Writes the report during the third pause. The check must look again after each pause and
        // stop as soon as it finds a value, so the count ends at 3 and not at 15.
        if (++pauses == 3) PutNumber(kGatherServiceKeyPath, "ConnectivityTestResult", 16);
    });
    EXPECT_EQ(test.Run(), VNTGatherConnectivityTest::Passed);
    EXPECT_EQ(pauses, 3);
}

// The third case uses an address from a block reserved for documentation, which no machine should
// carry as its own. It is written in numbers, so the answer does not hang on a name server.
TEST_F(DiagnosticChecks, HostNamesOfThisMachine) {
    const struct {
        std::string host;
        std::int32_t code;
        std::string sentence;
    } cases[] = {{"127.0.0.1", 0, "Test succeeded"},
                 {"localhost", 0, "Test succeeded"},
                 {"192.0.2.1", 5, "The hostname 192.0.2.1 does not refer to this machine"},
                 {"", 3, "Could not get address info on the hostname "}};
    for (const auto& c : cases) {
        // The host is fixed at construction, so each case gets a new object; its sentence names
        // the host.
        LocalHostAddressTest test("title", c.host, "hostname_not_localhost", true);
        const std::int32_t code = test.Run();
        EXPECT_EQ(code, c.code) << c.host;
        EXPECT_EQ(test.ResultText(code), c.sentence) << c.host;
    }
}

// Covers the recorded product type, which decides alone when it is there. The cases without it
// follow in the next test.
TEST_F(DiagnosticChecks, DomainControllerFromTheProductOptions) {
    DomainControllerTest test("title", "is_domain_controller", true);
    // Creates the key but no value, which is a state of its own: the result is ValueMissing and
    // the sentence names the value, not the key.
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, kProductOptionsKeyPath));
    EXPECT_EQ(test.Run(), DomainControllerTest::ValueMissing);
    EXPECT_EQ(test.ResultText(2),
              "The value \"ProductType\" does not exist in HKLM\\SYSTEM\\CurrentControlSet\\Control\\ProductOptions");
    // Of the types tried, only LanmanNT marks a domain controller, and its case does not matter.
    // An empty type counts as not read rather than as some other kind of machine.
    const struct {
        std::string type;
        std::int32_t code;
    } cases[] = {{"ServerNT", 0}, {"WinNT", 0}, {"LanmanNT", 4}, {"lanmannt", 4}, {"", 3}};
    for (const auto& c : cases) {
        PutText(kProductOptionsKeyPath, "ProductType", c.type);
        EXPECT_EQ(test.Run(), c.code) << c.type;
    }
    // Replaces the text by a number; the value exists but has the wrong type, so it ends in the
    // same result as the empty text.
    PutNumber(kProductOptionsKeyPath, "ProductType", 2);
    EXPECT_EQ(test.Run(), DomainControllerTest::ValueNotRead);
    EXPECT_EQ(
        test.ResultText(3),
        "Failed to query the registry value HKLM\\SYSTEM\\CurrentControlSet\\Control\\ProductOptions\\ProductType");
    EXPECT_EQ(test.ResultText(4), "The machine is a domain controller");
    // Asks for the sentence by its code alone; no run in this test returns 1.
    EXPECT_EQ(test.ResultText(1),
              "The registry key HKLM\\SYSTEM\\CurrentControlSet\\Control\\ProductOptions does not exist");
}

// Without a recorded product type the machine is a domain controller when
// Samba's configuration makes it one.
TEST_F(DiagnosticChecks, DomainControllerFromSambasConfiguration) {
    // The product options key is not created at first, so the check goes on to Samba's file.
    DomainControllerTest test("title", "is_domain_controller", true);
    test_support::TemporaryFolder folder("vnt-samba");
    // Just the path so far: no file is written until the cases run, which makes the first
    // expectation the one without a configuration.
    const std::string configuration = folder.Path("smb.conf");
    const ScopedVariable samba("VNT_SAMBA_CONFIG", configuration);
    EXPECT_EQ(test.Run(), DomainControllerTest::Passed) << "no Samba configuration";
    // The cases follow Samba's own reading: names ignore case and blanks, so "serverrole" is
    // "server role"; a backslash continues a line; "#" and ";" start comments; lines before the
    // first section belong to [global], and other sections do not count. When [global] comes
    // twice, the later value wins. "domain logons" matters only where no explicit role is given,
    // as the standalone case shows.
    const struct {
        const char* text;
        std::int32_t code;
    } cases[] = {
        {"[global]\n   server role = active directory domain controller\n   realm = EXAMPLE.ORG\n", 4},
        {"[global]\n\tServer Role = Domain   Controller\n", 4},
        {"[global]\nserverrole = dc\n", 4},
        {"[global]\nserver role = classic primary domain controller\n", 4},
        {"[global]\nserver role = \\\n  classic backup domain controller\n", 4},
        {"[global]\nsecurity = user\ndomain logons = yes\n", 4},
        {"[global]\nserver role = member server\nsecurity = ads\n", 0},
        {"[global]\nserver role = standalone server\ndomain logons = yes\n", 0},
        {"[global]\n# server role = active directory domain controller\n; domain logons = yes\n", 0},
        {"[global]\nworkgroup = WORKGROUP\n[share]\nserver role = dc\n", 0},
        {"server role = dc\n[homes]\nbrowseable = no\n", 4},
        {"[global]\r\nserver role = dc\r\n[global]\r\nserver role = member server\r\n", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        folder.Write("smb.conf", c.text);
        EXPECT_EQ(test.Run(), c.code) << c.text;
    }
    EXPECT_EQ(test.ResultText(4), "The machine is a domain controller");
    // A configuration that is there but cannot be read.
    std::filesystem::remove(configuration);
    // A directory at the file's path can be found but not read as a file, even by the superuser,
    // which a change of mode would not achieve.
    std::filesystem::create_directory(configuration);
    EXPECT_EQ(test.Run(), DomainControllerTest::ValueNotRead);
    // A recorded product type decides before Samba's configuration.
    std::filesystem::remove(configuration);
    // The file now says domain controller and the recorded type says otherwise, so Passed shows
    // which one was asked first.
    folder.Write("smb.conf", "[global]\nserver role = dc\n");
    PutText(kProductOptionsKeyPath, "ProductType", "ServerNT");
    EXPECT_EQ(test.Run(), DomainControllerTest::Passed);
}

// A server system is Linux with an os-release file naming a supported
// system at a supported version.
TEST_F(DiagnosticChecks, ServerSystemFromTheOsRelease) {
    // The check reads the file named by the variable below, so the outcome does not depend on the
    // system the test runs on.
    WindowsServerTest test("title", "not_running_win2kserver", false);
    test_support::TemporaryFolder folder("vnt-os-release");
    const std::string release = folder.Path("os-release");
    const ScopedVariable chosen("VNT_OS_RELEASE", release);
    // Values may stand in double quotes, single quotes or none. The leading number of the version
    // decides: 12.5 counts as 12, while 11 is too old and "twelve" is no number. ID must match
    // itself; ID_LIKE=debian does not help another system.
    const struct {
        const char* text;
        std::int32_t code;
    } cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n",
         0},
        {"ID='debian'\nVERSION_ID=13\n", 0},
        {"ID=debian\nVERSION_ID=\"12.5\"\n", 0},
        {"ID=debian\nVERSION_ID=\"11\"\n", 2},
        {"ID=debian\n", 2},
        {"ID=ubuntu\nID_LIKE=debian\nVERSION_ID=\"24.04\"\n", 2},
        {"ID=\"fedora\"\nVERSION_ID=40\nVARIANT_ID=workstation\n", 2},
        {"# ID=debian\nVERSION_ID=12\n", 2},
        {"ID=debian\nVERSION_ID=twelve\n", 2},
        {"", 2},
    };
    for (const auto& c : cases) {
        folder.Write("os-release", c.text);
        EXPECT_EQ(test.Run(), c.code) << c.text;
    }
    // A missing file is a failure to find out, code 1, whereas the empty file in the last case was
    // read and simply names no supported system, code 2.
    std::filesystem::remove(release);
    EXPECT_EQ(test.Run(), WindowsServerTest::VersionNotRead) << "no os-release file";
    EXPECT_EQ(test.ResultText(1), "The call to GetVersionEx failed");
    EXPECT_EQ(test.ResultText(2), "This machine is not running a Windows server operating system");
}

// Goes through the sources in the order the check prefers them: the network-library keys first,
// and the data source when those say nothing.
TEST_F(DiagnosticChecks, DatabaseServerTcpIp) {
    SQLServerTcpIpEnabledTest test("title", "sql_tcpip_not_enabled", false);
    const std::string defaultNetLib = "SOFTWARE\\Microsoft\\MSSQLServer\\MSSQLServer\\SuperSocketNetLib";
    const std::string named = "SOFTWARE\\Microsoft\\Microsoft SQL Server\\MSSQL.1\\MSSQLServer\\SuperSocketNetLib";

    // The network-library keys, when they are there.
    Put(defaultNetLib, "ProtocolList", REG_MULTI_SZ, "np\0tcp\0\0"s);
    EXPECT_EQ(test.Run(), SQLServerTcpIpEnabledTest::Passed);
    // Entries are compared with their case, so "TCP" does not count as "tcp".
    Put(defaultNetLib, "ProtocolList", REG_MULTI_SZ, "np\0TCP\0\0"s);
    EXPECT_EQ(test.Run(), SQLServerTcpIpEnabledTest::NotEnabled);
    EXPECT_EQ(test.ResultText(1), "TCP/IP does not appear to be enabled on SQL Server");
    // Maps the default instance's name to MSSQL.1, which is how the check finds the second key.
    // The first key's list still holds "TCP", which does not pass, so the Passed below comes from
    // the Enabled number.
    PutText("SOFTWARE\\Microsoft\\Microsoft SQL Server\\Instance Names\\SQL", "MSSQLSERVER", "MSSQL.1");
    PutNumber(named + "\\Tcp", "Enabled", 1);
    EXPECT_EQ(test.Run(), SQLServerTcpIpEnabledTest::Passed) << "the named instance's key, no list";
    PutNumber(named + "\\Tcp", "Enabled", 0);
    EXPECT_EQ(test.Run(), SQLServerTcpIpEnabledTest::NotEnabled);
    // Takes away the last thing the named instance says. The old list under the first key is still
    // there, yet the result below is NotDetermined and not NotEnabled, so that list no longer
    // decides once an instance is named.
    ASSERT_TRUE(DeleteRegistryValue(HKEY_LOCAL_MACHINE, named + "\\Tcp", "Enabled"));

    // Without them, the PostgreSQL server of the installation's data source.
    EXPECT_EQ(test.Run(), SQLServerTcpIpEnabledTest::NotDetermined) << "no data source";
    EXPECT_EQ(test.ResultText(2), "Failed to determine if TCP/IP is enabled on SQL server");

    // A bare listening socket is enough for a server here: the kernel completes connections into
    // the backlog, so the check can connect although nobody calls accept.
    const DescriptorHandle listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    // The port stays 0 from the zeroed structure, so bind picks a free one and getsockname below
    // reads back which.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.Get(), 4), 0);
    ASSERT_EQ(::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string listening = std::to_string(ntohs(address.sin_port));

    test_support::TemporaryFolder odbc("vnt-odbc");
    // unixODBC looks in this folder for its system-wide files, so data sources set up on the
    // machine cannot answer in place of the test's own.
    const ScopedVariable iniFolder("ODBCSYSINI", odbc.Path());
    // An open port gives 0 and a port nobody listens on gives 1. Code 2 is for what cannot be
    // tried over TCP: a server name that is a socket directory, and a data source that the file
    // does not hold.
    const struct {
        std::string dataSource;
        std::int32_t code;
    } cases[] = {
        {"[vantrel]\nServername = 127.0.0.1\nPort = " + listening + "\n", 0},
        {"[vantrel]\nServer = localhost\nPort = " + listening + "\n", 0},
        {"[vantrel]\nServername = 127.0.0.1\nPort = " + std::to_string(test_support::UnusedPort()) + "\n", 1},
        {"[vantrel]\nServername = /var/run/postgresql\n", 2},
        {"[vantrel-other]\nServername = 127.0.0.1\n", 2},
    };
    // The driver manager keeps what it read of a data source, so each case
    // has a data source and a file of its own.
    int number = 0;
    for (const auto& c : cases) {
        const std::string name = "vantrel" + std::to_string(++number);
        std::string text = c.dataSource;
        // Replaces the first "vantrel", seven characters long, inside the section header: the
        // third case turns [vantrel] into [vantrel3].
        text.replace(text.find("vantrel"), 7, name);
        // The last case's file holds another data source than the one named.
        PutText(kDatabaseSettingsKeyPath, "DSN", c.dataSource.starts_with("[vantrel]") ? name : "absent");
        // Each case writes into a folder of its own, and the variable is put back at the end of
        // each pass through the loop.
        const ScopedVariable iniFile("ODBCINI", odbc.Write(name + "/odbc.ini", text));
        EXPECT_EQ(test.Run(), c.code) << text;
    }
}

// The services' logins as the services make them, on the private
// PostgreSQL: the settings' data source, database and login, the password
// from the settings or the driver's password file, a refusal naming the
// database, the login, where the password came from and the reason.
TEST_F(DiagnosticChecks, TheServicesDatabaseLogins) {
    // Starts the server or takes the one already running; host, port, names and password below
    // come from this instance.
    const PrivateDatabaseInstance& instance = EnsurePrivateDatabase();
    DatabaseLoginTest test("title", "services_database_login", true);
    EXPECT_EQ(test.Run(), DatabaseLoginTest::NotSetUp);
    EXPECT_EQ(test.ResultText(DatabaseLoginTest::NotSetUp),
              "The services' database is not set up: DSN of HKLM\\Software\\Vantrel\\Veroridira "
              "Dezovu\\Database is not set");

    const std::string passwordFile = root_.Path() + "/pgpass";
    const ScopedVariable passwords("PGPASSFILE", passwordFile);
    // A line of the password file is host:port:database:user:password, and the star stands for
    // every database. The temporary stream is closed at the end of its statement, so the content
    // is on file before the rights are set. The owner alone may have access, because libpq ignores
    // a password file that others can open.
    const auto writePasswordFile = [&](const std::string& password) {
        std::ofstream(passwordFile) << instance.host << ":" << instance.port << ":*:" << instance.superuser << ":"
                                    << password << "\n";
        std::filesystem::permissions(passwordFile,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    };
    PutText(kDatabaseSettingsKeyPath, "DSN", instance.dsn);
    PutText(kDatabaseSettingsKeyPath, "Database", instance.database);
    PutText(kDatabaseSettingsKeyPath, "User", instance.superuser);
    // The beginning shared by the refusals of the server database; each case adds where the
    // password came from.
    const std::string refusedServer = "The services cannot log into the server database " + instance.database + " as " +
                                      instance.superuser + " (data source " + instance.dsn + ", ";
    struct Case {
        std::string fileHolds;          // the password file's password
        std::string settingsHold;       // the settings' Password
        std::string reportingDatabase;  // LocalDBDatabase (none: no reporting database set)
        std::int32_t code;
        std::string sentence;  // what the refusal's sentence holds
    };
    // The second to fourth cases put the right and the wrong password in turn into the file and
    // the settings. A password in the settings wins: with it the third case passes in spite of the
    // wrong file, and the fourth is refused in spite of the right one. The last two cases log into
    // the server database and then try the reporting database as well.
    const Case cases[] = {
        {instance.password, "", "", DatabaseLoginTest::Passed, ""},
        {"not-" + instance.password, "", "", DatabaseLoginTest::ServerDatabaseRefused,
         refusedServer + "the password in " + passwordFile + "): "},
        {"not-" + instance.password, instance.password, "", DatabaseLoginTest::Passed, ""},
        {instance.password, "not-" + instance.password, "", DatabaseLoginTest::ServerDatabaseRefused,
         refusedServer + "the password of the settings): "},
        {instance.password, "", instance.database, DatabaseLoginTest::Passed, ""},
        {instance.password, "", "vntnosuchdatabase", DatabaseLoginTest::ReportingDatabaseRefused,
         "The services cannot log into the reporting database vntnosuchdatabase as " + instance.superuser +
             " (data source " + instance.dsn + ", the password in " + passwordFile + "): "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence.empty() ? "passes" : c.sentence);
        writePasswordFile(c.fileHolds);
        PutText(kDatabaseSettingsKeyPath, "Password", c.settingsHold);
        // Deleting the data source name is enough to have no reporting database. The result is not
        // checked, because in the first cases there is nothing to delete.
        if (c.reportingDatabase.empty()) {
            DeleteRegistryValue(HKEY_LOCAL_MACHINE, kReportingDatabaseSettingsKeyPath, "LocalDBDSN");
        } else {
            PutText(kReportingDatabaseSettingsKeyPath, "LocalDBDSN", instance.dsn);
            PutText(kReportingDatabaseSettingsKeyPath, "LocalDBDatabase", c.reportingDatabase);
            PutText(kReportingDatabaseSettingsKeyPath, "Username", instance.superuser);
        }
        // The sentence is taken after the run and from the same object, since it holds the reason
        // the server gave for that refusal.
        const std::int32_t code = test.Run();
        EXPECT_EQ(code, c.code) << test.ResultText(code);
        if (!c.sentence.empty()) {
            const std::string text = test.ResultText(code);
            // Searching backwards from position 0 can match only at the start, so this tests that
            // the text begins with the sentence. What follows is the server's own reason, of which
            // just a typical part is checked.
            EXPECT_EQ(text.rfind(c.sentence, 0), 0u) << text;
            EXPECT_NE(
                text.find(c.code == DatabaseLoginTest::ReportingDatabaseRefused ? "does not exist"
                                                                                : "password authentication failed"),
                std::string::npos)
                << text;
        }
    }

    // A filling service started in the console (as scripts/run starts it)
    // reads the password file its PGPASSFILE names, which this process's own
    // environment may not: the check reads that one.
    writePasswordFile("not-" + instance.password);
    PutText(kDatabaseSettingsKeyPath, "Password", "");
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, kReportingDatabaseSettingsKeyPath, "LocalDBDSN");
    const std::string servicesFile = root_.Path() + "/services-pgpass";
    std::ofstream(servicesFile) << instance.host << ":" << instance.port << ":*:" << instance.superuser << ":"
                                << instance.password << "\n";
    // The same rights as for the other file, for the same reason: libpq would pass over it
    // otherwise.
    std::filesystem::permissions(servicesFile,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Lets the sleeper stand for the ingest service: the check finds the process by this program
    // and takes PGPASSFILE from its environment.
    PutText(kDiagnosticsProcessesKeyPath, kReportIngestServiceChecked, std::filesystem::canonical(kSleeper).string());
    {
        std::unique_ptr<service_test::ChildProcess, Ended> service(
            Sleeper(root_.Path(), {{"PGPASSFILE", servicesFile}}).release());
        // The second Run in the message is evaluated only when the expectation fails.
        EXPECT_EQ(test.Run(), DatabaseLoginTest::Passed) << test.ResultText(test.Run());
        // Rewrites the file in place, which keeps its rights, while the service goes on running.
        // The next run must read it again, so the refusal shows that no password is kept from the
        // run before.
        std::ofstream(servicesFile) << instance.host << ":" << instance.port << ":*:" << instance.superuser << ":not-"
                                    << instance.password << "\n";
        EXPECT_EQ(test.Run(), DatabaseLoginTest::ServerDatabaseRefused);
        EXPECT_EQ(test.ResultText(DatabaseLoginTest::ServerDatabaseRefused)
                      .rfind(refusedServer + "the password in " + servicesFile + "): ", 0),
                  0u)
            << test.ResultText(DatabaseLoginTest::ServerDatabaseRefused);
    }
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, kDiagnosticsProcessesKeyPath, kReportIngestServiceChecked);
}

// The web-reports server's entry of the server database: switched off (by
// the server itself after failed connections, or on the settings page), the
// check fails with who, why and the way back; not listed where a
// web-reports server is set up (the server database renamed), it fails
// naming it; on, without a web-reports server or without a server
// database, it passes.
TEST_F(DiagnosticChecks, TheWebReportsServerReportsOverTheServerDatabase) {
    // One object goes through all the states, so each expectation also shows that nothing is left
    // over from the run before.
    ReportedDatabaseTest test("title", "webreports_database_disabled", true);
    // The server database is named before any web-reports settings exist, so the first run passes
    // for want of a web-reports server.
    PutText(kDatabaseSettingsKeyPath, "Database", "vantrel");
    EXPECT_EQ(test.Run(), ReportedDatabaseTest::Passed) << "no web-reports server";
    CreateWebReportsSettingsKeys("reports.example");
    // ASSERT rather than EXPECT, because the sentence checked next makes sense only after a run
    // with this result.
    ASSERT_EQ(test.Run(), ReportedDatabaseTest::NotListed) << "a web-reports server that lists none";
    EXPECT_EQ(test.ResultText(ReportedDatabaseTest::NotListed),
              "The web-reports server does not list the server database 'vantrel' (the setting Database\\Database "
              "names it) among its databases, and lists none, so it shows none of its computers: list it on the "
              "web-reports Database Settings page, or with VNTAdmin upgrade --database vantrel --list-in-web-reports "
              "and the database login's options");
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, RemoteDatabasesKeyPath()));
    // An entry under the old name that shares the data source. The data source alone does not make
    // it an entry for the server database, so the result stays NotListed.
    RemoteDatabaseEntry old = MakeRemoteDatabaseEntry("vantrelold");
    old.dsnName = "vantrel";
    ASSERT_TRUE(WriteRemoteDatabase(old, false));
    ASSERT_EQ(test.Run(), ReportedDatabaseTest::NotListed) << "the old name listed";
    EXPECT_NE(test.ResultText(ReportedDatabaseTest::NotListed).find("among its databases (it lists vantrelold), so"),
              std::string::npos)
        << test.ResultText(ReportedDatabaseTest::NotListed);
    // The entry keeps its old name and now names the server database as the one it holds; that is
    // what the check compares. The second argument is true in this test where an entry is written
    // over and false where it is new.
    old.database = "vantrel";
    ASSERT_TRUE(WriteRemoteDatabase(old, true));
    EXPECT_EQ(test.Run(), ReportedDatabaseTest::Passed) << "the old entry names the database it holds now";
    // Removed so that the last part starts with no entry that could make the check pass.
    ASSERT_TRUE(DeleteRemoteDatabase("vantrelold"));
    PutText(kDatabaseSettingsKeyPath, "Database", "");
    EXPECT_EQ(test.Run(), ReportedDatabaseTest::Passed) << "no server database set";
    PutText(kDatabaseSettingsKeyPath, "Database", "vantrel");
    RemoteDatabaseEntry entry = MakeRemoteDatabaseEntry("vantrel");
    entry.dsnName = "vantrel";
    entry.database = "vantrel";
    ASSERT_TRUE(WriteRemoteDatabase(entry, false));
    EXPECT_EQ(test.Run(), ReportedDatabaseTest::Passed) << "on";
    // Same entry, now switched off with a reason. It is still listed, so the result must be
    // SwitchedOff and not NotListed.
    entry.disabled = true;
    entry.disabledReason = "on 2026-01-02 03:04:05 after 5 failed connections in a row; the last one: refused";
    ASSERT_TRUE(WriteRemoteDatabase(entry, true));
    ASSERT_EQ(test.Run(), ReportedDatabaseTest::SwitchedOff);
    // Reads the entry back from the settings and compares the check's sentence with the one the
    // shared function makes from it, so both places tell the user the same. The start of the text
    // is then pinned on its own, as the comparison alone would follow any change of that function.
    RemoteDatabaseEntry read("vantrel");
    ReadRemoteDatabase(read);
    EXPECT_EQ(test.ResultText(ReportedDatabaseTest::SwitchedOff), DescribeDisabledDatabase(read));
    EXPECT_EQ(test.ResultText(ReportedDatabaseTest::SwitchedOff)
                  .rfind("The database 'vantrel' was switched off by the web-reports server: on 2026-01-02", 0),
              0u);
}

// Fixes which checks a group hands to its reporter, in which order, and with which titles, ids and
// addresses.
TEST_F(DiagnosticChecks, GroupsInTheirOrder) {
    // Both settings must be there before Configure, which builds the addresses and titles from
    // them.
    PutText(kServerKeyPath, "Port", "8080");
    PutText(kInstallerKeyPath, "Hostname", "http://server.example:52311");
    ServerTestGroup server;
    server.Configure();
    // Keeps pointers to checks that remain members of the group, so the group must outlive the
    // recorder's use of them.
    struct Recorder : TestReporter {
        void Attach(DiagnosticTest* test) override { tests.push_back(test); }
        std::vector<DiagnosticTest*> tests;
    } recorder;
    server.AttachAll(recorder);
    // Stops the test on a wrong count, as the loop below indexes the recorded checks by the length
    // of the table.
    ASSERT_EQ(recorder.tests.size(), 12u);
    // The order and severity that a user of the group sees. The last three are not failures in
    // severity: server system, client and database TCP/IP.
    const std::vector<std::pair<std::string, bool>> ids = {{"no_webserver", true},
                                                           {"client_register_failed", true},
                                                           {"postresults_failed", true},
                                                           {"vntgathermirror_failed", true},
                                                           {"vntgathermirrornew_failed", true},
                                                           {"vntmirrorrequest_failed", true},
                                                           {"vntgather_connectivity_failure", true},
                                                           {"hostname_not_localhost", true},
                                                           {"is_domain_controller", true},
                                                           {"not_running_win2kserver", false},
                                                           {"no_client", false},
                                                           {"sql_tcpip_not_enabled", false}};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(recorder.tests[i]->TestId(), ids[i].first) << i;
        EXPECT_EQ(recorder.tests[i]->IsFailureSeverity(), ids[i].second) << i;
        // Looks at the end of the link only, so the support server in front of it does not matter
        // here.
        EXPECT_TRUE(recorder.tests[i]->HelpLink().ends_with("?vntproblem=" + ids[i].first)) << i;
    }
    // Shows the port from the settings, 8080, in place of the default 52311.
    EXPECT_EQ(server.clientRegister.URL(),
              "http://127.0.0.1:8080/cgi-bin/vivazododuvo/clientregister.exe?RequestType=version");
    EXPECT_EQ(server.gatherMirror.URL(), "http://127.0.0.1:8080/cgi-bin/vivazododuvo/VNTGatherMirror.exe/-version");
    // The title holds the bare host: scheme and port of the installer setting are cut off before
    // it is used.
    EXPECT_EQ(server.installerHostName.Title(), "Verifying that server.example refers to this machine");
    EXPECT_EQ(server.serverSystem.Title(),
              "Checking that this machine is running Windows Server 2000, Windows Server 2003, or Windows Server "
              "\"Longhorn\"");
    EXPECT_EQ(server.rootServerRunning.ServiceName(), "VNTRootServer");
    EXPECT_EQ(server.agentRunning.ServiceName(), "VNTClient");

    ServicesTestGroup services;
    services.Configure();
    // A second recorder, so that the count and positions start from zero for this group.
    Recorder serviceRecorder;
    services.AttachAll(serviceRecorder);
    const std::vector<std::string> titles = {
        "ReportIngest Service Installed",    "ReportIngest Service Running",
        "SiteLoader Service Installed",      "SiteLoader Service Running",
        "Mirror Gather Service Installed",   "Mirror Gather Service Running",
        "Services Log Into Their Databases", "Web Reports Report Over The Server Database"};
    // Compared before the loop for the same reason as above: the titles' length drives the index.
    ASSERT_EQ(serviceRecorder.tests.size(), titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(serviceRecorder.tests[i]->Title(), titles[i]);
    EXPECT_EQ(services.gatherServiceRunning.ServiceName(), "GatherService");

    // Not part of either group: a default-constructed check that the function below fills in
    // completely, with title, service name and id.
    ServiceExistenceTest webReports;
    ConfigureWebReportsTest(webReports);
    EXPECT_EQ(webReports.Title(), "VNT Web Reports Server Running");
    EXPECT_EQ(webReports.ServiceName(), "VNTWebReportsServer");
    EXPECT_EQ(webReports.TestId(), "vntreports_execute_web");
}
