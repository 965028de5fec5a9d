/*
 * Runs the store against a test database and a ReportFiles folder under a temporary root. Many
 * checks go through a second store on the same database: its cache starts empty, so it shows what
 * reached the tables and not what the first store remembers. Direct SQL through fixture_ plants
 * rows that the store itself would not write, and reads columns back without going through its
 * parsing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStoreInternal.h"
#include "WebReports/Data/Users/WebReportsUser.h"

namespace {

class StoredReportsTest : public ReportingDatabaseTest {
protected:
    std::filesystem::path Folder() const { return std::filesystem::path(root_.Path()) / "ReportFiles"; }
    // Relies on guaranteed copy elision: the store holds a mutex and can be neither copied nor
    // moved, so returning a named local would not compile. Each call starts with an empty cache.
    StoredReportStore Store() { return StoredReportStore(database_, FileLocation(Folder().string())); }
    WebReport Report(const char* name, bool isPublic) {
        WebReport report;
        report.name = name;
        report.isPublic = isPublic;
        return report;
    }

    TemporaryInstallationRoot root_;
    // Declared before context_, which is built from it; members are constructed in this order and
    // destroyed in reverse.
    NoSessionsGlobalState global_;
    WebReportsDataContext context_{global_, &database_};
    WebReportsUser ann_ = WebReportsUser::ForName("ann");
    WebReportsUser bob_ = WebReportsUser::ForName("bob");
};

// After the delete the highest remaining row is 1, so a number worked out from the rows would be 2
// again. The expected 3 shows that the counter in the database decides.
TEST_F(StoredReportsTest, NumbersAreNeverGivenTwice) {
    StoredReportStore store = Store();
    WebReport first = Report("first", true);
    store.AddReport(first, ann_, context_);
    EXPECT_EQ(StoredReportNumber(first.id), 1);
    WebReport second = Report("second", false);
    store.AddReport(second, ann_, context_);
    EXPECT_EQ(StoredReportNumber(second.id), 2);
    store.DeleteReport(second.id);
    // A new store (as after a restart) does not give the deleted highest number again.
    StoredReportStore restarted = Store();
    WebReport third = Report("third", true);
    restarted.AddReport(third, bob_, context_);
    EXPECT_EQ(StoredReportNumber(third.id), 3);
    EXPECT_EQ(restarted.GetReport(1).name, "first");
    EXPECT_THROW(restarted.GetReport(2), ExceptionPL);
    EXPECT_FALSE(restarted.FindReport(2));
    EXPECT_EQ(restarted.FindReport(3)->name, "third");
}

TEST_F(StoredReportsTest, VisibilityAndOwners) {
    StoredReportStore store = Store();
    WebReport shared = Report("shared", true);
    WebReport mine = Report("mine", false);
    store.AddReport(shared, ann_, context_);
    store.AddReport(mine, ann_, context_);
    // Planted by SQL because AddReport always writes IsVisible as 1. The first store has filled
    // its cache by now, so the row is looked for through a new one.
    fixture_.Execute(
        "insert into WEBREPORTS(ID, ReportName, Username, IsPublic, IsVisible, ReportXML) values "
        "(50, 'hidden', 'ann', 1, 0, '<VNTWebReport/>')");
    StoredReportStore reloaded = Store();
    std::vector<WebReport> publicReports, privateReports;
    reloaded.EnumerateReports(publicReports, privateReports, ann_);
    // Only "shared" counts: report 50 is public too, but hidden.
    ASSERT_EQ(publicReports.size(), 1u);
    ASSERT_EQ(privateReports.size(), 1u);
    EXPECT_EQ(privateReports[0].name, "mine");
    EXPECT_EQ(privateReports[0].username, "ann");
    EXPECT_TRUE(reloaded.HasReport(50));  // not listed, still found
    // EnumerateReports appends, so the earlier results would otherwise still be in the lists.
    publicReports.clear();
    privateReports.clear();
    reloaded.EnumerateReports(publicReports, privateReports, WebReportsUser::ForName("Ann"));
    EXPECT_TRUE(privateReports.empty());  // owners compare byte for byte
    WebReport changed = reloaded.GetReport(StoredReportNumber(mine.id));
    changed.name = "renamed";
    reloaded.UpdateReport(changed, bob_);
    // A fresh store reads the table: the editor is now bob, while the owner stays ann, because an
    // update does not write Username.
    EXPECT_EQ(Store().GetReport(StoredReportNumber(mine.id)).lastEditedBy, "bob");
    EXPECT_EQ(Store().GetReport(StoredReportNumber(mine.id)).username, "ann");
}

// Whose HTML a report holds travels with its row, never in its report XML
// (which an export carries and an import reads); nobody's is NULL.
TEST_F(StoredReportsTest, TheAuthorOfTheHTMLTravelsWithTheRow) {
    StoredReportStore store = Store();
    WebReport written = Report("written", true);
    written.type = WebReport::kCustom;
    written.data = "<p>written</p>";
    written.htmlAuthor = "ann";
    // Bob stores both reports, so the name ann can come only from htmlAuthor. That gives the
    // search for it in ReportXML its meaning.
    store.AddReport(written, bob_, context_);
    WebReport imported = Report("imported", true);
    store.AddReport(imported, bob_, context_);
    const std::string number = std::to_string(StoredReportNumber(written.id));
    EXPECT_EQ(fixture_.QueryText("select HTMLAuthor from WEBREPORTS where ID = " + number), "ann");
    // The one NULL row is "imported", whose htmlAuthor was left empty.
    EXPECT_EQ(fixture_.QueryText("select count(*) from WEBREPORTS where HTMLAuthor is null"), "1");
    EXPECT_EQ(fixture_.QueryText("select count(*) from WEBREPORTS where ReportXML like '%ann%'"), "0");
    StoredReportStore reloaded = Store();
    WebReport changed = reloaded.GetReport(StoredReportNumber(written.id));
    EXPECT_EQ(changed.htmlAuthor, "ann");
    EXPECT_EQ(changed.username, "bob");
    EXPECT_EQ(reloaded.GetReport(StoredReportNumber(imported.id)).htmlAuthor, "");
    changed.htmlAuthor = "bob";
    reloaded.UpdateReport(changed, bob_);
    EXPECT_EQ(Store().GetReport(StoredReportNumber(written.id)).htmlAuthor, "bob");
    changed.htmlAuthor.clear();
    reloaded.UpdateReport(changed, bob_);
    // Coalesce turns only NULL into 'none', so this tells a NULL author from an empty string.
    EXPECT_EQ(fixture_.QueryText("select coalesce(HTMLAuthor, 'none') from WEBREPORTS where ID = " + number), "none");
}

TEST_F(StoredReportsTest, FavouritesOfStoredAndSiteReports) {
    StoredReportStore store = Store();
    // Neither report exists; a favourite is stored without looking the report up.
    store.AddFavoriteReport("ann", StoredReportID(3));
    store.AddFavoriteReport("ann", WebReportID(12, 7, std::nullopt, false));
    // The user name of a favourite is expected to match whatever its case, unlike the owner of a
    // report.
    EXPECT_EQ(store.GetFavoriteReports("ANN").size(), 2u);
    store.RemoveFavoriteReport("ann", WebReportID(12, 7, std::nullopt, false));
    const auto favourites = store.GetFavoriteReports("ann");
    ASSERT_EQ(favourites.size(), 1u);
    EXPECT_FALSE(favourites.begin()->Site);
    // There is no report row 3 to delete, yet the favourite must go, since DeleteRows clears
    // favourites for each ID it is given.
    store.DeleteReports({StoredReportID(3)});
    EXPECT_TRUE(store.GetFavoriteReports("ann").empty());
}

TEST_F(StoredReportsTest, ReportFilesStayInTheirFolder) {
    StoredReportStore store = Store();
    WebReport report = Report("with files", true);
    store.AddReport(report, ann_, context_);
    // The rows belong to number 1, the first the counter gives. Their names test both outcomes of
    // the leaf rule: the first shrinks to "escaped.txt", the second to nothing, so that row is
    // skipped.
    fixture_.Execute(
        "insert into WEBREPORTS_FILES(ReportID, Filename, Data) values (1, '../../escaped.txt', "
        "'\\x6869'::bytea), (1, '..', '\\x00'::bytea)");
    StoredReportStore reloaded = Store();
    EXPECT_TRUE(reloaded.HasReport(1));  // builds the cache and the mirror
    EXPECT_TRUE(std::filesystem::exists(Folder() / "1" / "escaped.txt"));
    // Joined unchanged to ReportFiles/1, "../../escaped.txt" would have landed here, beside
    // ReportFiles.
    EXPECT_FALSE(std::filesystem::exists(Folder() / ".." / "escaped.txt"));
    EXPECT_EQ(ReportFileLeafName("C:\\dir\\r.xml"), "r.xml");
    EXPECT_EQ(ReportFileLeafName(".."), "");
    // A copy of the report takes its files along.
    WebReport copy = reloaded.GetReport(1);
    // The copy still carries ID 1, which tells AddReport whose files to take; afterwards it has
    // its own number.
    reloaded.AddReport(copy, bob_, context_);
    EXPECT_TRUE(std::filesystem::exists(Folder() / std::to_string(StoredReportNumber(copy.id)) / "escaped.txt"));
    // One row, not two: the ".." row of report 1 is never listed, so it is not copied.
    EXPECT_EQ(fixture_.QueryText("select count(*) from WEBREPORTS_FILES where ReportID = " +
                                 std::to_string(StoredReportNumber(copy.id))),
              "1");
    // Must remove the copy's folder as well as its file rows, which the next two checks look at
    // separately.
    reloaded.DeleteReport(copy.id);
    EXPECT_FALSE(std::filesystem::exists(Folder() / std::to_string(StoredReportNumber(copy.id))));
    EXPECT_EQ(fixture_.QueryText("select count(*) from WEBREPORTS_FILES where ReportID = " +
                                 std::to_string(StoredReportNumber(copy.id))),
              "0");
}

}  // namespace
