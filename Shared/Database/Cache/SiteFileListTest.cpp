#include "Database/Cache/SiteFileList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

class SiteFileListTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(folder_ + "/Site"); }

    std::string ListPath() const { return folder_ + "/Site.dat"; }
    std::string SitePath() const { return folder_ + "/Site"; }
    void WriteFile(const std::string& path, const std::string& text) const {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string ReadFile(const std::string& path) const {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    static ZonedTime At(std::int64_t seconds) { return ZonedTime::FromInstant(Instant(), 0).PlusSeconds(seconds); }

    test_support::TemporaryFolder temporary_{"vnt-sitefiles"};
    const std::string folder_ = temporary_.Path();
};

TEST_F(SiteFileListTest, EntriesSaveAndLoadAndTheirFilesStayCurrent) {
    WriteFile(SitePath() + "/a.txt", "first");
    WriteFile(SitePath() + "/b.txt", "second");
    {
        SiteFileList list(ListPath(), SitePath());
        EXPECT_TRUE(list.GetEntries().empty()) << "no list file gives an empty list";
        list.AddEntry(3, ManyVersion{1, 2}, "a.txt", At(1700000000));
        list.AddEntry(4, ManyVersion(), "b.txt", At(5));
        list.AddEntry(3, ManyVersion{1, 3}, "a.txt", At(1700000001));
        EXPECT_TRUE(list.Save());
    }
    EXPECT_EQ(ReadFile(ListPath()),
              "4\t0\tb.txt\ta9f0e61a137d86aa9db53465e0801612\t5\t\r\n"
              "3\t1,3\ta.txt\t8b04d5e3775d298e78455efc5ca404d5\t1700000001\t\r\n");

    const SiteFileList loaded(ListPath(), SitePath());
    ASSERT_EQ(loaded.GetEntries().size(), 2u);
    EXPECT_TRUE(loaded.GetEntries()[0].Version.IsZero());
    EXPECT_TRUE(loaded.IsFileCurrent(3, ManyVersion{1, 3}, At(1700000001)));
    EXPECT_FALSE(loaded.IsFileCurrent(3, ManyVersion{1, 2}, At(1700000001))) << "another version";
    EXPECT_FALSE(loaded.IsFileCurrent(3, ManyVersion{1, 3}, At(1700000002))) << "another time";
    WriteFile(SitePath() + "/a.txt", "changed");
    EXPECT_FALSE(loaded.IsFileCurrent(3, ManyVersion{1, 3}, At(1700000001))) << "changed on disk";
    std::filesystem::remove(SitePath() + "/b.txt");
    EXPECT_FALSE(loaded.IsFileCurrent(4, ManyVersion(), At(5))) << "deleted from disk";
}

TEST_F(SiteFileListTest, OddLinesAreSkippedAndBadIDsRefused) {
    WriteFile(ListPath(), "00\t1\tx\t\t1\t\r\n7\tjunk\tx\t\t1\t\r\n8\t2\ty\tzz\tnot-a-time\t\n");
    const SiteFileList list(ListPath(), SitePath());
    ASSERT_EQ(list.GetEntries().size(), 1u);
    EXPECT_EQ(list.GetEntries()[0].ID, 8u);
    EXPECT_TRUE(list.GetEntries()[0].CreationTime.Equals(At(0)));

    WriteFile(ListPath(), "x1\t1\ty\t\t1\t\r\n");
    EXPECT_THROW(SiteFileList(ListPath(), SitePath()), NotANumeral);
}

TEST_F(SiteFileListTest, SavingIntoAMissingFolderFails) {
    SiteFileList list(folder_ + "/missing/Site.dat", folder_ + "/missing/Site");
    EXPECT_FALSE(list.Save());
    EXPECT_THROW(list.AddEntry(1, ManyVersion{1}, "nothing", At(0)), std::exception) << "no file to digest";
}

TEST_F(SiteFileListTest, StaleDecorationsAreRemoved) {
    for (const char* name :
         {"ActionSite", "ActionSite__0", "actionsite__1", "ActionSite__2", "ActionSite__3", "Other__1"}) {
        std::filesystem::create_directory(folder_ + "/" + name);
        WriteFile(folder_ + "/" + name + ".dat", "");
    }
    WriteFile(folder_ + "/ActionSite__1.txt", "");
    EXPECT_FALSE(RemoveStaleSiteCacheFiles(folder_, "*", "ActionSite"));
    EXPECT_FALSE(RemoveStaleSiteCacheFiles(folder_, "*", "ActionSite__0"));
    EXPECT_TRUE(RemoveStaleSiteCacheFiles(folder_, "*", "ActionSite__3"));
    for (const char* gone : {"ActionSite__0", "actionsite__1", "ActionSite__2"}) {
        EXPECT_FALSE(std::filesystem::exists(folder_ + "/" + gone)) << gone;
        EXPECT_FALSE(std::filesystem::exists(folder_ + "/" + gone + ".dat")) << gone;
    }
    for (const char* kept : {"ActionSite", "ActionSite__3", "Other__1", "ActionSite__1.txt", "ActionSite.dat"}) {
        EXPECT_TRUE(std::filesystem::exists(folder_ + "/" + kept)) << kept;
    }
}

}  // namespace
