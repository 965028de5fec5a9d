/*
 * Checks the unit text, the handling of unit files on disk and systemd's own opinion of the
 * result. The text tests change one sample unit per case and look at what FormatServiceUnit
 * returns, without touching the unit directory. The fixture tests redirect VNT_SYSTEMD_UNIT_DIR to
 * a temporary folder and install, read back and remove real files there. The last test hands the
 * generated units to systemd-analyze, and is skipped where that program is missing.
 */
#include "Platform/ServiceControl/ServiceControlError.h"
#include "Platform/ServiceControl/UnitFile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "Platform/ServiceControl/UnitFileInternal.h"
#include "Sharewell/TestSupport/ProgramRun.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// The baseline that the cases change: no account, so the service runs as root; no installation
// root, so the default one applies; and no extra sandbox needs.
ServiceUnit SampleUnit() {
    ServiceUnit unit;
    unit.serviceName = "VantrelSample";
    unit.displayName = "Vantrel Sample Service";
    unit.executable = "/opt/vantrel/bin/vntsample";
    return unit;
}

// Redirects the unit directory to a fresh temporary directory.
class ServiceControlUnitDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        const char* previous = std::getenv("VNT_SYSTEMD_UNIT_DIR");
        // Copied before setenv runs, which may invalidate the pointer getenv gave.
        if (previous) previous_ = previous;
        // Kept apart from the text, so that TearDown can tell a variable that was empty from one
        // that was not set.
        hadPrevious_ = previous != nullptr;
        ::setenv("VNT_SYSTEMD_UNIT_DIR", directory_.c_str(), 1);
    }
    void TearDown() override {
        if (hadPrevious_)
            ::setenv("VNT_SYSTEMD_UNIT_DIR", previous_.c_str(), 1);
        else
            ::unsetenv("VNT_SYSTEMD_UNIT_DIR");
    }
    // The names come in no particular order, so a comparison with a list is only reliable for a
    // single entry.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    test_support::TemporaryFolder folder_{"vnt-units"};
    // Must stay declared after folder_: members are initialized in order of declaration, and this
    // one asks folder_ for its path.
    const std::string directory_ = folder_.Path();
    std::string previous_;
    bool hadPrevious_ = false;
};

}  // namespace

// Compares the whole text, so an added, dropped or reordered line shows up here, while the later
// tests look for single lines. ProtectHome is "read-only" because an empty account means root,
// whose home is /root.
TEST(ServiceControlUnitText, PlainUnit) {
    EXPECT_EQ(FormatServiceUnit(SampleUnit()),
              "[Unit]\n"
              "Description=Vantrel Sample Service\n"
              "Wants=network-online.target\n"
              "After=network-online.target\n"
              "\n[Service]\n"
              "Type=notify\n"
              "NotifyAccess=main\n"
              "ExecStart=\"/opt/vantrel/bin/vntsample\"\n"
              "StandardOutput=journal\n"
              "StandardError=journal\n"
              "SyslogIdentifier=VantrelSample\n"
              "Restart=on-failure\n"
              "RestartSec=10\n"
              "TimeoutStopSec=90\n"
              "KillMode=mixed\n"
              "NoNewPrivileges=yes\n"
              "ProtectSystem=strict\n"
              "ReadWritePaths=\"-/opt/vantrel/var\" \"-/opt/vantrel/wwwrootvnt\" \"-/opt/vantrel/VNT Relay\" "
              "\"-/opt/vantrel/VNT Server\" \"-/opt/vantrel/Mirror Server\" \"-/opt/vantrel/ClientRegisterData\" "
              "\"-/opt/vantrel/PropServer\" \"-/opt/vantrel/SiteArchive\" \"-/opt/vantrel/vantrelserver\"\n"
              "ProtectHome=read-only\n"
              "PrivateTmp=yes\n"
              "PrivateDevices=yes\n"
              "ProtectKernelTunables=yes\n"
              "ProtectKernelModules=yes\n"
              "ProtectKernelLogs=yes\n"
              "ProtectControlGroups=yes\n"
              "ProtectClock=yes\n"
              "ProtectHostname=yes\n"
              "RestrictSUIDSGID=yes\n"
              "LockPersonality=yes\n"
              "RestrictRealtime=yes\n"
              "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX\n"
              "SystemCallArchitectures=native\n"
              "CapabilityBoundingSet=\n"
              "UMask=0027\n"
              "RestrictNamespaces=yes\n"
              "MemoryDenyWriteExecute=yes\n"
              "\n[Install]\n"
              "WantedBy=multi-user.target\n");
}

// What differs from one unit's sandbox to the next: where its writable
// folders lie, whose home it may read, and what its service said it needs.
TEST(ServiceControlUnitText, TheSandboxFollowsTheRootTheAccountAndTheNeeds) {
    // Each case changes the sample unit, then names fragments that the text must and must not
    // contain.
    struct Case {
        const char* what;
        void (*change)(ServiceUnit&);
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // In the first case the root "/srv/v t/%n$x\y" keeps its space inside the quotes, "%" and "\"
    // are doubled and "$" stays single, because QuoteWord is told not to escape it for paths. The
    // account cases use a name the machine should not know: getpwnam then finds no entry, the home
    // counts as empty and ProtectHome becomes "yes".
    const Case cases[] = {
        {"another root, quoted",
         [](ServiceUnit& u) { u.installationRoot = "/srv/v t/%n$x\\y"; },
         {"ReadWritePaths=\"-/srv/v t/%%n$x\\\\y/var\" \"-/srv/v t/%%n$x\\\\y/wwwrootvnt\" ",
          "\"-/srv/v t/%%n$x\\\\y/VNT Relay\""},
         {"\"-/opt/vantrel"}},
        {"an account whose home lies below the root",
         [](ServiceUnit& u) { u.account = "vnt-no-such-account"; },
         {"\nProtectHome=yes\n", "\nCapabilityBoundingSet=\n"},
         {"ProtectHome=read-only"}},
        {"root, whose home is among the homes", [](ServiceUnit&) {}, {"\nProtectHome=read-only\n"}, {}},
        {"the machine's addresses",
         [](ServiceUnit& u) { u.needs.readsOwnAddresses = true; },
         {"\nRestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX AF_NETLINK\n", "\nRestrictNamespaces=yes\n"},
         {}},
        {"a browser, under an account",
         [](ServiceUnit& u) {
             // With an account set, the browser needs no change of user, so the capability set
             // stays empty; the next case leaves the account empty and gets the four capabilities.
             u.account = "vnt-no-such-account";
             u.needs.startsBrowser = true;
         },
         {"\nCapabilityBoundingSet=\n", "\nRestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX\n",
          "\nNoNewPrivileges=yes\n"},
         {"RestrictNamespaces", "MemoryDenyWriteExecute"}},
        {"a browser, as root",
         [](ServiceUnit& u) { u.needs.startsBrowser = true; },
         {"\nCapabilityBoundingSet=CAP_CHOWN CAP_KILL CAP_SETGID CAP_SETUID\n"},
         {"RestrictNamespaces", "MemoryDenyWriteExecute"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceUnit unit = SampleUnit();
        c.change(unit);
        const std::string text = FormatServiceUnit(unit);
        // Fragments with "\n" at both ends match a complete line. The absent ones are mostly bare
        // names, so that the directive is caught with whatever value it has.
        for (const std::string& line : c.present) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        for (const std::string& line : c.absent) EXPECT_EQ(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

TEST(ServiceControlUnitText, FieldsAreEscapedForTheUnitSyntax) {
    // Each expected line starts and ends with "\n", so that neither a longer key nor extra text
    // behind the value can match.
    struct Case {
        const char* what;
        void (*change)(ServiceUnit&);
        const char* expectedLine;
    };
    // In ExecStart the path 50%$HOME"q\z becomes 50%%$$HOME\"q\\z: "$" is doubled because systemd
    // expands variables in command lines. In Environment= it does not, so the root's "$x" is
    // written unchanged. An empty display name falls back to the service name.
    const Case cases[] = {
        {"account", [](ServiceUnit& u) { u.account = "vantrel"; }, "\nUser=vantrel\n"},
        {"spaces, specifier, variable, quote, backslash in the path",
         [](ServiceUnit& u) { u.executable = "/opt/my dir/50%$HOME\"q\\z"; },
         "\nExecStart=\"/opt/my dir/50%%$$HOME\\\"q\\\\z\"\n"},
        {"specifier in the display name", [](ServiceUnit& u) { u.displayName = "100% sure"; },
         "\nDescription=100%% sure\n"},
        {"no display name", [](ServiceUnit& u) { u.displayName.clear(); }, "\nDescription=VantrelSample\n"},
        {"installation root", [](ServiceUnit& u) { u.installationRoot = "/srv/v t/%n$x"; },
         "\nEnvironment=\"VNT_INSTALL_ROOT=/srv/v t/%%n$x\"\n"},
    };
    for (const Case& c : cases) {
        ServiceUnit unit = SampleUnit();
        c.change(unit);
        EXPECT_NE(FormatServiceUnit(unit).find(c.expectedLine), std::string::npos) << c.what;
    }
    // Empty optional fields leave out their line altogether; they do not write an empty
    // assignment.
    EXPECT_EQ(FormatServiceUnit(SampleUnit()).find("User="), std::string::npos);
    EXPECT_EQ(FormatServiceUnit(SampleUnit()).find("Environment="), std::string::npos);
}

TEST(ServiceControlUnitText, FieldsThatCannotBeExpressedAreRefused) {
    struct Case {
        const char* what;
        void (*change)(ServiceUnit&);
    };
    // The refusals come from different checks. "sample\" has only characters a unit name may hold,
    // and fails because a backslash at the end of a line would join the next one to it. A line
    // break would turn the rest of a value into a directive of its own, such as ExecStartPre=. The
    // account is written unquoted and unescaped, so spaces and "%" are refused there although
    // other fields may hold them.
    const Case cases[] = {
        {"empty name", [](ServiceUnit& u) { u.serviceName.clear(); }},
        {"slash in the name", [](ServiceUnit& u) { u.serviceName = "../evil"; }},
        {"space in the name", [](ServiceUnit& u) { u.serviceName = "My Service"; }},
        {"template name", [](ServiceUnit& u) { u.serviceName = "sample@"; }},
        {"trailing backslash in the name", [](ServiceUnit& u) { u.serviceName = "sample\\"; }},
        {"line break in the display name", [](ServiceUnit& u) { u.displayName = "x\nExecStartPre=/bin/evil"; }},
        {"trailing backslash in the display name", [](ServiceUnit& u) { u.displayName = "x\\"; }},
        {"relative executable", [](ServiceUnit& u) { u.executable = "bin/vntsample"; }},
        {"empty executable", [](ServiceUnit& u) { u.executable.clear(); }},
        {"line break in the executable", [](ServiceUnit& u) { u.executable = "/bin/x\nUser=root"; }},
        {"space in the account", [](ServiceUnit& u) { u.account = "a b"; }},
        {"line break in the account", [](ServiceUnit& u) { u.account = "svc\nUser=root"; }},
        {"specifier in the account", [](ServiceUnit& u) { u.account = "%u"; }},
    };
    for (const Case& c : cases) {
        ServiceUnit unit = SampleUnit();
        c.change(unit);
        EXPECT_THROW(FormatServiceUnit(unit), ServiceControlError) << c.what;
    }
}

TEST_F(ServiceControlUnitDirectory, InstallWritesTheUnitAndRemoveDeletesIt) {
    ServiceUnit unit = SampleUnit();
    unit.account = "vantrel";
    const std::string path = directory_ + "/VantrelSample.service";
    EXPECT_EQ(ServiceUnitPath("VantrelSample"), path);
    EXPECT_FALSE(IsServiceUnitInstalled("VantrelSample"));

    ASSERT_TRUE(InstallServiceUnit(unit));
    EXPECT_TRUE(IsServiceUnitInstalled("VantrelSample"));
    // The file holds exactly the formatted text.
    EXPECT_EQ(test_support::ReadWholeFile(path), FormatServiceUnit(unit));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type and keeps the permission bits. mkstemp creates the file for its
    // owner alone, and fchmod then sets 0644 whatever the umask is.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"VantrelSample.service"});  // no temporary left behind

    EXPECT_TRUE(RemoveServiceUnit("VantrelSample"));
    EXPECT_FALSE(IsServiceUnitInstalled("VantrelSample"));
    EXPECT_TRUE(Entries().empty());
    // A unit that is already gone is reported as false, not as an error.
    EXPECT_FALSE(RemoveServiceUnit("VantrelSample"));
}

TEST_F(ServiceControlUnitDirectory, AnInstalledUnitIsNeverReplaced) {
    ServiceUnit first = SampleUnit();
    ASSERT_TRUE(InstallServiceUnit(first));
    ServiceUnit second = SampleUnit();
    // The account makes the second text differ from the first, so a replaced file could not go
    // unnoticed below.
    second.account = "other";
    // link() fails with EEXIST, which becomes false instead of an exception.
    EXPECT_FALSE(InstallServiceUnit(second));
    EXPECT_EQ(test_support::ReadWholeFile(directory_ + "/VantrelSample.service"), FormatServiceUnit(first));
    // A single entry also shows that the refused install removed its temporary file.
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(ServiceControlUnitDirectory, FailuresAreReported) {
    ::setenv("VNT_SYSTEMD_UNIT_DIR", (directory_ + "/missing").c_str(), 1);
    // The temporary file is made beside the unit, so a missing directory fails there already.
    // Removing from the same directory finds no file, which is the ordinary "not installed"
    // answer.
    EXPECT_THROW(InstallServiceUnit(SampleUnit()), ServiceControlError);
    EXPECT_FALSE(RemoveServiceUnit("VantrelSample"));
    ServiceUnit bad = SampleUnit();
    bad.executable = "relative";
    ::setenv("VNT_SYSTEMD_UNIT_DIR", directory_.c_str(), 1);
    // The text is formatted before any file is created, so a refused field leaves the directory
    // empty.
    EXPECT_THROW(InstallServiceUnit(bad), ServiceControlError);
    EXPECT_TRUE(Entries().empty());
    // The name is checked before it becomes part of a path, so "../x" never reaches unlink.
    EXPECT_THROW(RemoveServiceUnit("../x"), ServiceControlError);
}

TEST_F(ServiceControlUnitDirectory, AnInstalledUnitReadsBackAsItWasWritten) {
    // No unit file gives an empty optional, not an exception.
    EXPECT_FALSE(ReadServiceUnit("VantrelSample").has_value());

    ServiceUnit unit = SampleUnit();
    // The values hold the characters that the writer escapes, so each must pass through both
    // directions: "100% sure" is stored as "100%% sure", and the root's "$" is stored single while
    // the executable's is doubled. Reading with the wrong dollar rule would change one of the two.
    unit.displayName = "100% sure";
    unit.executable = "/opt/my dir/50%$HOME\"q\\z";
    unit.account = "vantrel";
    unit.installationRoot = "/srv/root $x%\"\\z";
    ASSERT_TRUE(InstallServiceUnit(unit));
    const std::optional<ServiceUnit> read = ReadServiceUnit("VantrelSample");
    ASSERT_TRUE(read.has_value());
    // The sandbox needs are not compared, since reading a unit does not restore them.
    EXPECT_EQ(read->serviceName, unit.serviceName);
    EXPECT_EQ(read->displayName, unit.displayName);
    EXPECT_EQ(read->executable, unit.executable);
    EXPECT_EQ(read->account, unit.account);
    EXPECT_EQ(read->installationRoot, unit.installationRoot);

    // A unit without account or root reads back with both empty.
    ASSERT_TRUE(RemoveServiceUnit("VantrelSample"));
    // Possible only after the removal above, because an install replaces nothing.
    ASSERT_TRUE(InstallServiceUnit(SampleUnit()));
    const std::optional<ServiceUnit> plain = ReadServiceUnit("VantrelSample");
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->executable, "/opt/vantrel/bin/vntsample");
    EXPECT_EQ(plain->account, "");
    EXPECT_EQ(plain->installationRoot, "");
}

// systemd itself reads every form of the sandbox without a complaint, and
// rates each unit's exposure (0 the least, 10 the most) at most 5.
TEST(ServiceControlUnitText, SystemdAcceptsEveryFormOfTheSandbox) {
    const std::string analyzer = "/usr/bin/systemd-analyze";
    // A machine without the program skips the test instead of failing it.
    if (::access(analyzer.c_str(), X_OK) != 0)
        GTEST_SKIP() << "systemd-analyze is not installed (scripts/install-deps)";
    const test_support::TemporaryFolder folder("vnt-unit-check");
    struct Case {
        const char* name;
        void (*change)(ServiceUnit&);
    };
    // Covers the branches of the sandbox text: either account state, a root that needs quoting,
    // the netlink family, and the browser with and without an account.
    const Case cases[] = {
        {"Plain", [](ServiceUnit&) {}},
        {"Account", [](ServiceUnit& u) { u.account = "vntsample"; }},
        {"Root", [](ServiceUnit& u) { u.installationRoot = "/srv/v t/%n$x\\y\"q"; }},
        {"Addresses", [](ServiceUnit& u) { u.needs.readsOwnAddresses = true; }},
        {"Browser",
         [](ServiceUnit& u) {
             u.account = "vntsample";
             u.needs.startsBrowser = true;
         }},
        {"BrowserAsRoot", [](ServiceUnit& u) { u.needs.startsBrowser = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceUnit unit = SampleUnit();
        // Gives each case a file of its own, such as VantrelPlain.service, in the shared folder.
        unit.serviceName = std::string("Vantrel") + c.name;
        unit.executable = "/bin/true";  // verify looks for the program
        // Comes after the name and the program are set; no case changes either of them.
        c.change(unit);
        const std::string path = folder.Write(unit.serviceName + ".service", FormatServiceUnit(unit));
        const test_support::ProgramRun verified = test_support::RunProgram({analyzer, "verify", path});
        EXPECT_EQ(verified.status, 0) << verified.err;
        // A warning may come with status 0, so the output must be empty as well.
        EXPECT_EQ(verified.out + verified.err, "");
        // The threshold is on systemd's scale of 100: at most 5.0 ("OK").
        const test_support::ProgramRun rated =
            test_support::RunProgram({analyzer, "security", "--offline=yes", "--threshold=50", "--no-pager", path});
        // With a threshold given, systemd-analyze exits with an error for a unit whose exposure
        // lies above it, so the status alone decides.
        EXPECT_EQ(rated.status, 0) << rated.out.substr(rated.out.rfind("Overall"));
    }
}
