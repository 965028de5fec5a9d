/*
 * Imports a small gathered site into a test database and checks the rows it leaves. The fixture
 * registers site 7 as "content__1" and writes a gather folder holding a file list, two digests, a
 * page, a dotted file and an empty folder. Import runs ImportSiteVersion with a callback that
 * records the name and site of each digest instead of reading it. The tests cover a full import,
 * one that is stopped and repeated, and the check of digest file names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "SiteLoader/Import/SiteContentSQL.h"
#include "SiteLoader/Import/SiteImport.h"
#include "SiteLoader/Import/SiteImportInternal.h"

namespace {

class SiteImport : public QueryDatabaseTest {
protected:
    void SetUp() override {
        QueryDatabaseTest::SetUp();
        AddSite(7, "content__1", "http://sites.example/content");
        data_ = gather_ + "/content/CurrentSiteData";
        // Also creates the parent folders the later writes need. The empty "folder" is there to
        // show that a subfolder adds no object.
        std::filesystem::create_directories(data_ + "/folder");
        Write(gather_ + "/content/__currentFileList", "the list");
        Write(data_ + "/a.pxf", "digest a");
        Write(data_ + "/B.PXF", "digest b");
        Write(data_ + "/b.html", "<p>page</p>");
        Write(data_ + "/.hidden", "never");
    }

    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::vector<std::string> Objects(const std::string& site) {
        return QueryColumn("select Name from EXTERNAL_OBJECT_DEFS where Sitename = '" + site + "' order by Name");
    }

    // Without a second argument the import is not stopped; a test passes its own function to stop
    // it midway.
    void Import(
        std::uint32_t version, const std::function<bool()>& stop = [] { return false; }) {
        ImportSiteVersion(
            *connection_, 7, "content", version, FileLocation(gather_), stop,
            [&](DatabaseConnection&, const FileLocation& file, const std::string& name, const std::string& site) {
                EXPECT_TRUE(std::filesystem::exists(file.GetSystemPath()));
                digests_.push_back(name + "@" + site);
            });
    }

    // Must stay declared before gather_, whose initializer reads its path.
    test_support::TemporaryFolder folder_{"siteimport"};
    std::string gather_ = folder_.Path() + "/gather";
    std::string data_;
    std::vector<std::string> digests_;
};

}  // namespace

TEST_F(SiteImport, StoresTheFilesAndDigestsThenNamesTheVersion) {
    Import(2);
    const std::vector<std::string> names = Objects("content__2");
    for (const char* expected : {"content__2", "Trash Can", "__currentFileList", "a.pxf", "B.PXF", "b.html"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    }
    // Four files plus the objects "content__2" and "Trash Can"; a row for ".hidden" or "folder"
    // would make the count seven.
    EXPECT_EQ(names.size(), 6u);
    // Sorted because the order of the digest calls is not part of the check. "B.PXF" comes first
    // since upper-case letters sort before lower-case ones.
    std::sort(digests_.begin(), digests_.end());
    EXPECT_EQ(digests_, (std::vector<std::string>{"B.PXF@content__2", "a.pxf@content__2"}));
    EXPECT_EQ(QueryText("select Sitename from SITENAMEMAP where SiteID = 7"), "content__2");
    EXPECT_EQ(
        QueryText("select convert_from(FieldContents, 'UTF8') from BLOBFIELDS b join EXTERNAL_OBJECT_DEFS o "
                  "using (Sitename, ID, IsPatchel, Version) where o.Sitename = 'content__2' and o.Name = 'b.html'"),
        "<p>page</p>");
}

TEST_F(SiteImport, AStoppedImportKeepsTheOlderVersionAndTheNextAttemptStartsClean) {
    int files = 0;
    // The counter lets two stop checks pass and answers true at the third, so the import ends
    // partway through.
    EXPECT_THROW(Import(3, [&] { return ++files > 2; }), UserCancelled);
    EXPECT_EQ(QueryText("select Sitename from SITENAMEMAP where SiteID = 7"), "content__1");
    // The rows written before the stop stay under the new name, while the site map still points at
    // the older version.
    EXPECT_FALSE(Objects("content__3").empty());

    Import(3);
    // Still six objects and, below, six versions: the leftovers of the stopped attempt were not
    // added to.
    EXPECT_EQ(Objects("content__3").size(), 6u);
    EXPECT_EQ(QueryText("select count(*) from VERSIONS where Sitename = 'content__3'"), "6");
    EXPECT_EQ(QueryText("select Sitename from SITENAMEMAP where SiteID = 7"), "content__3");

    ClearSiteContent(*connection_, "content__3");
    EXPECT_TRUE(Objects("content__3").empty());
    EXPECT_EQ(QueryText("select count(*) from BLOBFIELDS where Sitename = 'content__3'"), "0");
    EXPECT_EQ(QueryText("select count(*) from VERSIONS where Sitename = 'content__3'"), "0");
}

TEST_F(SiteImport, DigestFilesAreKnownByTheirExtensionInAnyCase) {
    for (const char* name : {"a.pxf", "A.PXF", "x.PxF"}) EXPECT_TRUE(IsPatchelDigestFileName(name)) << name;
    // "pxf" has no dot and so no extension; in the others ".pxf" is not the last part.
    for (const char* name : {"pxf", "a.pxf.bak", "a.html", ".pxf.txt"})
        EXPECT_FALSE(IsPatchelDigestFileName(name)) << name;
}
