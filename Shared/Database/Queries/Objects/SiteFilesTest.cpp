#include "Database/Queries/Objects/SiteFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Database/Cache/SiteFileList.h"
#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

class SiteFilesTest : public QueryDatabaseTest {
protected:
    SiteFilesTest()
        : registration_(std::make_unique<CapturingLogWriter>(lines_, std::initializer_list<std::string>{"critical"})) {}

    void SetUp() override {
        QueryDatabaseTest::SetUp();
        base_ = directory_.Path("sites");
    }

    std::string Source(const std::string& name, const std::string& bytes) {
        const std::string path = directory_.Path("source-" + name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string Read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> Lines() {
        LogManager::Instance().Flush();
        return lines_.Lines();
    }

    test_support::TemporaryFolder directory_;
    std::string base_;
    CapturedLines lines_;
    LogWriterRegistration registration_;
};

TEST_F(SiteFilesTest, FilesAreWrittenOnceAndAgainWhenChangedOrDeleted) {
    CreateSiteFile(*connection_, kActionSiteName, "masthead.afxm", Source("a", std::string("mast\0head", 9)));
    CreateSiteFile(*connection_, kActionSiteName, "odd:name\\x", Source("b", "second"));
    WriteOutSiteFiles(*connection_, base_, kActionSiteName);
    const std::string site = base_ + "/ActionSite";
    EXPECT_EQ(Read(site + "/masthead.afxm"), std::string("mast\0head", 9));
    EXPECT_EQ(Read(site + "/odd_name_x"), "second") << "characters a file name cannot hold become \"_\"";
    const std::string list = Read(base_ + "/ActionSite.dat");
    EXPECT_EQ(SiteFileList(base_ + "/ActionSite.dat", site).GetEntries().size(), 2u);

    // Nothing changed: nothing is written again (a file changed by hand stays).
    std::ofstream(site + "/masthead.afxm", std::ios::binary | std::ios::app) << "x";
    const auto touched = std::filesystem::last_write_time(site + "/odd_name_x");
    WriteOutSiteFiles(*connection_, base_, kActionSiteName);
    EXPECT_EQ(std::filesystem::last_write_time(site + "/odd_name_x"), touched);
    EXPECT_EQ(Read(site + "/masthead.afxm"), std::string("mast\0head", 9)) << "a changed file is written again";

    std::filesystem::remove(site + "/odd_name_x");
    WriteOutSiteFiles(*connection_, base_, kActionSiteName);
    EXPECT_EQ(Read(site + "/odd_name_x"), "second");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(SiteFilesTest, NamesThatCollideDoNotOverwriteEachOther) {
    const DatabaseObject first = CreateSiteFile(*connection_, kActionSiteName, "a:b", Source("a", "first"));
    CreateSiteFile(*connection_, kActionSiteName, "a?b", Source("b", "second"));
    CreateSiteFile(*connection_, kActionSiteName, "..", Source("c", "escape"));
    WriteOutSiteFiles(*connection_, base_, kActionSiteName);
    EXPECT_EQ(Read(base_ + "/ActionSite/a_b"), "first") << "the lower ID keeps the name";
    EXPECT_EQ(Lines().size(), 2u);
    const SiteFileList list(base_ + "/ActionSite.dat", base_ + "/ActionSite");
    ASSERT_EQ(list.GetEntries().size(), 1u);
    EXPECT_EQ(list.GetEntries()[0].ID, first.ID);
    EXPECT_FALSE(std::filesystem::exists(base_ + "/escape"));
}

TEST_F(SiteFilesTest, ExternalSitesAndFailures) {
    AddSite(7, "Updates__1", "http://sites.example/updates");
    DatabaseObject file(
        CPropertiesRow("Updates__1", 5, false, ManyVersion(), 0, ZonedTime(), "", kContentTypeFile, "tool.exe"));
    WriteObject(*connection_, file, FileLocation(Source("t", "binary")));
    WriteOutSiteFiles(*connection_, base_, "Updates__1");
    EXPECT_EQ(Read(base_ + "/Updates__1/tool.exe"), "binary");

    EXPECT_THROW(WriteBlobFieldToFile(*connection_,
                                      CPropertiesRow("Updates__1", 6, false, ManyVersion(), 0, ZonedTime(), "",
                                                     kContentTypeFile, "none"),
                                      directory_.Path("none")),
                 NothingReturnedFromQuery);

    // A list that cannot be written is an error, not a success.
    std::filesystem::remove(base_ + "/Updates__1.dat");
    std::filesystem::create_directory(base_ + "/Updates__1.dat");
    std::ofstream(base_ + "/Updates__1.dat/blocker") << "x";
    EXPECT_THROW(WriteOutSiteFiles(*connection_, base_, "Updates__1"), SiteFileListNotSaved);
}

}  // namespace
