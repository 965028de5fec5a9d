#include "Platform/ServiceControl/ServiceControlError.h"
#include "Platform/ServiceControl/UnitFile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "Platform/ServiceControl/UnitFileInternal.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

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
        if (previous) previous_ = previous;
        hadPrevious_ = previous != nullptr;
        ::setenv("VNT_SYSTEMD_UNIT_DIR", directory_.c_str(), 1);
    }
    void TearDown() override {
        if (hadPrevious_)
            ::setenv("VNT_SYSTEMD_UNIT_DIR", previous_.c_str(), 1);
        else
            ::unsetenv("VNT_SYSTEMD_UNIT_DIR");
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    test_support::TemporaryFolder folder_{"vnt-units"};
    const std::string directory_ = folder_.Path();
    std::string previous_;
    bool hadPrevious_ = false;
};

}  // namespace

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
              "\n[Install]\n"
              "WantedBy=multi-user.target\n");
}

TEST(ServiceControlUnitText, FieldsAreEscapedForTheUnitSyntax) {
    struct Case {
        const char* what;
        void (*change)(ServiceUnit&);
        const char* expectedLine;
    };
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
    EXPECT_EQ(FormatServiceUnit(SampleUnit()).find("User="), std::string::npos);
    EXPECT_EQ(FormatServiceUnit(SampleUnit()).find("Environment="), std::string::npos);
}

TEST(ServiceControlUnitText, FieldsThatCannotBeExpressedAreRefused) {
    struct Case {
        const char* what;
        void (*change)(ServiceUnit&);
    };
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
    EXPECT_EQ(test_support::ReadWholeFile(path), FormatServiceUnit(unit));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"VantrelSample.service"});  // no temporary left behind

    EXPECT_TRUE(RemoveServiceUnit("VantrelSample"));
    EXPECT_FALSE(IsServiceUnitInstalled("VantrelSample"));
    EXPECT_TRUE(Entries().empty());
    EXPECT_FALSE(RemoveServiceUnit("VantrelSample"));
}

TEST_F(ServiceControlUnitDirectory, AnInstalledUnitIsNeverReplaced) {
    ServiceUnit first = SampleUnit();
    ASSERT_TRUE(InstallServiceUnit(first));
    ServiceUnit second = SampleUnit();
    second.account = "other";
    EXPECT_FALSE(InstallServiceUnit(second));
    EXPECT_EQ(test_support::ReadWholeFile(directory_ + "/VantrelSample.service"), FormatServiceUnit(first));
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(ServiceControlUnitDirectory, FailuresAreReported) {
    ::setenv("VNT_SYSTEMD_UNIT_DIR", (directory_ + "/missing").c_str(), 1);
    EXPECT_THROW(InstallServiceUnit(SampleUnit()), ServiceControlError);
    EXPECT_FALSE(RemoveServiceUnit("VantrelSample"));
    ServiceUnit bad = SampleUnit();
    bad.executable = "relative";
    ::setenv("VNT_SYSTEMD_UNIT_DIR", directory_.c_str(), 1);
    EXPECT_THROW(InstallServiceUnit(bad), ServiceControlError);
    EXPECT_TRUE(Entries().empty());
    EXPECT_THROW(RemoveServiceUnit("../x"), ServiceControlError);
}

TEST_F(ServiceControlUnitDirectory, AnInstalledUnitReadsBackAsItWasWritten) {
    EXPECT_FALSE(ReadServiceUnit("VantrelSample").has_value());

    ServiceUnit unit = SampleUnit();
    unit.displayName = "100% sure";
    unit.executable = "/opt/my dir/50%$HOME\"q\\z";
    unit.account = "vantrel";
    unit.installationRoot = "/srv/root $x%\"\\z";
    ASSERT_TRUE(InstallServiceUnit(unit));
    const std::optional<ServiceUnit> read = ReadServiceUnit("VantrelSample");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->serviceName, unit.serviceName);
    EXPECT_EQ(read->displayName, unit.displayName);
    EXPECT_EQ(read->executable, unit.executable);
    EXPECT_EQ(read->account, unit.account);
    EXPECT_EQ(read->installationRoot, unit.installationRoot);

    // A unit without account or root reads back with both empty.
    ASSERT_TRUE(RemoveServiceUnit("VantrelSample"));
    ASSERT_TRUE(InstallServiceUnit(SampleUnit()));
    const std::optional<ServiceUnit> plain = ReadServiceUnit("VantrelSample");
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->executable, "/opt/vantrel/bin/vntsample");
    EXPECT_EQ(plain->account, "");
    EXPECT_EQ(plain->installationRoot, "");
}
