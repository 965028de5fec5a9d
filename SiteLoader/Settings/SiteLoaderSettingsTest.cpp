#include "SiteLoader/Settings/SiteLoaderSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "Sharewell/Base/StringPL.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

class LoaderSettings : public ::testing::Test {
protected:
    static void Text(const char* key, const char* name, const std::string& value) {
        ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, key));
        ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(key), StringPL(name), StringPL(value.c_str())));
    }
    static void Number(const char* name, std::uint32_t value) {
        ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, kSiteLoaderKey));
        ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kSiteLoaderKey, name, value));
    }
    TemporaryInstallationRoot root_;
};

}  // namespace

TEST_F(LoaderSettings, DefaultsAndTheDatabaseKeyWithoutTheLoaderKey) {
    Text(kSiteLoaderDatabaseKey, "User", "loader");
    Text(kSiteLoaderDatabaseKey, "DSN", "other");
    const SiteLoaderSettings s = SiteLoaderSettings::Read();
    EXPECT_EQ(s.DSN, "other");
    EXPECT_EQ(s.User, "loader");
    EXPECT_EQ(s.Password, "");
    EXPECT_EQ(s.DebugOut, "");
    EXPECT_FALSE(s.VerboseDebugOut);
    EXPECT_EQ(s.DataDirectoryPath, InstallationPath("VantrelVavurezaziServer/SiteLoaderData"));
    EXPECT_EQ(s.GatherIntervalSeconds, 3600u);
    EXPECT_EQ(s.RetryIntervalSeconds, 60u);
    EXPECT_EQ(s.QueryTimeOutSeconds, 600u);
}

TEST_F(LoaderSettings, NumbersAreRaisedToTheirBoundsAndWrongTypesIgnored) {
    Number("GatherIntervalSeconds", 5);
    Number("RetryIntervalSeconds", 14);
    Number("QueryTimeOutSeconds", 0);
    Number("VerboseDebugOut", 1);
    const SiteLoaderSettings bounded = SiteLoaderSettings::Read();
    EXPECT_EQ(bounded.GatherIntervalSeconds, 15u);
    EXPECT_EQ(bounded.RetryIntervalSeconds, 15u);
    EXPECT_EQ(bounded.QueryTimeOutSeconds, 10u);
    EXPECT_TRUE(bounded.VerboseDebugOut);

    Text(kSiteLoaderKey, "GatherIntervalSeconds", "30");
    EXPECT_EQ(SiteLoaderSettings::Read().GatherIntervalSeconds, 3600u);
}

TEST_F(LoaderSettings, TheDataDirectoryIsCreatedOneLevelDeep) {
    const std::string folder = root_.Path() + "/loaderdata";
    Text(kSiteLoaderKey, "DataDirectoryPath", folder);
    EXPECT_EQ(SiteLoaderSettings::Read().DataDirectoryPath, folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // A missing parent is left for the first pass to report.
    Text(kSiteLoaderKey, "DataDirectoryPath", root_.Path() + "/missing/data");
    EXPECT_NO_THROW(SiteLoaderSettings::Read());
    EXPECT_FALSE(std::filesystem::exists(root_.Path() + "/missing"));
}

TEST(LoaderPassWait, FailedPassesBackOffUpToTheGatherInterval) {
    SiteLoaderSettings settings;
    std::uint64_t backOff = settings.RetryIntervalSeconds;
    std::vector<std::uint64_t> waits;
    for (int pass = 0; pass < 8; ++pass) {
        const PassWait next = NextPassWait(false, backOff, settings);
        waits.push_back(next.waitSeconds);
        backOff = next.nextBackOffSeconds;
    }
    EXPECT_EQ(waits, (std::vector<std::uint64_t>{60, 120, 240, 480, 960, 1920, 3600, 3600}));
    const PassWait success = NextPassWait(true, backOff, settings);
    EXPECT_EQ(success.waitSeconds, 3600u);
    EXPECT_EQ(success.nextBackOffSeconds, 60u);
}
