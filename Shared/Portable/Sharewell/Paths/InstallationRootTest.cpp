#include "Sharewell/Paths/InstallationRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// Sets VNT_INSTALL_ROOT for one test and restores it afterwards.
class PlatformPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv(kInstallationRootVariable)) saved_ = old;
    }
    void TearDown() override {
        if (saved_)
            setenv(kInstallationRootVariable, saved_->c_str(), 1);
        else
            unsetenv(kInstallationRootVariable);
    }
    std::optional<std::string> saved_;
};

TEST_F(PlatformPathsTest, DefaultsWhenUnsetOrEmpty) {
    unsetenv(kInstallationRootVariable);
    EXPECT_EQ(InstallationRoot(), "/opt/vantrel");
    setenv(kInstallationRootVariable, "", 1);
    EXPECT_EQ(InstallationRoot(), "/opt/vantrel");
    EXPECT_EQ(RegistryDirectory(), "/opt/vantrel/var/registry");
    EXPECT_EQ(RootRegistryDirectory(), "/opt/vantrel/etc/registry");
}

TEST_F(PlatformPathsTest, JoinsRelativePaths) {
    struct Case {
        const char* root;
        const char* relative;
        const char* expected;
    };
    const Case cases[] = {
        {"/tmp/x", "var/registry", "/tmp/x/var/registry"},
        {"/tmp/x/", "var/log", "/tmp/x/var/log"},
        {"/tmp/x//", "/etc", "/tmp/x/etc"},
        {"/tmp/x", "", "/tmp/x"},
        {"/", "bin", "/bin"},
    };
    for (const Case& c : cases) {
        setenv(kInstallationRootVariable, c.root, 1);
        EXPECT_EQ(InstallationPath(c.relative), c.expected) << c.root << " + " << c.relative;
    }
}

TEST_F(PlatformPathsTest, LogFilesOfServicesLieInTheLogFolder) {
    const test_support::TemporaryFolder folder("vnt-paths");
    const std::string& root = folder.Path();
    setenv(kInstallationRootVariable, root.c_str(), 1);
    EXPECT_EQ(ResolveLogFilePath("logs/service.txt"), root + "/var/log/logs/service.txt");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/var/log/logs"));
    EXPECT_EQ(ResolveLogFilePath("/elsewhere/service.txt"), "/elsewhere/service.txt");
    EXPECT_EQ(ResolveLogFilePath(""), "");
}

// The program a printed command names: the installation's own, else the
// build's (this test runs in the build folder, as the demo's programs do),
// else the bare name.
TEST_F(PlatformPathsTest, ProgramsOfCommandsAreTheInstallationsOrTheBuilds) {
    const test_support::TemporaryFolder folder("vnt-paths");
    const std::string& root = folder.Path();
    setenv(kInstallationRootVariable, root.c_str(), 1);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::filesystem::path build = std::filesystem::path(self).parent_path();
    while (!std::filesystem::exists(build / "CMakeCache.txt")) build = build.parent_path();
    const std::string relative = std::filesystem::relative(self, build).string();
    EXPECT_EQ(InstallationProgramPath("sharewell_paths_test", relative), self);
    EXPECT_EQ(InstallationProgramPath("nothere", "Nowhere/nothere"), "nothere");
    std::filesystem::create_directories(root + "/bin");
    std::filesystem::copy_file("/bin/true", root + "/bin/sharewell_paths_test");
    EXPECT_EQ(InstallationProgramPath("sharewell_paths_test", relative), root + "/bin/sharewell_paths_test");
}

}  // namespace
