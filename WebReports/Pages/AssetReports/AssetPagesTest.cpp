// The unmanaged-asset pages over the report pages' deployment: the list
// with chosen properties, its sorting and CSV, the column form, and one
// asset's properties, names and values with markup shown escaped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Pages/AssetReports/AssetReportsInternal.h"
#include "WebReports/Pages/ReportPagesTesting/ReportPagesDeployment.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

using namespace report_pages_test;

// Tests in this fixture send query strings to the shared deployment through D() and examine the
// page or CSV that comes back. The cell test below does without it and writes a single row into
// memory.
class AssetPagesTest : public ReportPagesTest {
protected:
    static void SetUpTestSuite() {
        // Hiding the base's static setup means it must be called explicitly. The asset pages are
        // installed first, so they are in place when the deployment is set up.
        InstallAssetReports();
        ReportPagesTest::SetUpTestSuite();
    }
};

// The cells of the asset list's columns: a chosen property's value
// escaped, a property the asset has no value of, the running client.
TEST(AssetColumnsTest, PropertyCellsAreEscapedAndMissingValuesSaidSo) {
    TemporaryInstallationRoot root;
    // The data context is built on this object, so it is declared earlier and destroyed later.
    NoSessionsGlobalState global;
    WebReportsDataContext dataContext(global, nullptr);
    URLParameters parameters;
    MemoryClientWriter client;
    WebReportsHTML writer(client);
    AssetListTables tables;
    // The number given for a property name is the key under which the asset stores its value, as
    // used for "<Linux>" below.
    const std::int32_t os = tables.properties.Number("OS");
    tables.properties.Number("Unknown property");
    ReportColumnList columns;
    AssetColumns().Add(columns, ColumnKind::kPercentageOrProperty, "OS");
    // This name has no number in the tables and the asset has no value for it, yet the column must
    // still produce a cell.
    AssetColumns().Add(columns, ColumnKind::kPercentageOrProperty, "Not chosen");
    AssetColumns().Add(columns, ColumnKind::kRunningClient);
    const ReportTableContext table{writer, parameters, dataContext, "", columns};
    WebReportsUnmanagedAsset asset;
    asset.assetID = 5;
    asset.runningClient = true;
    asset.properties[os] = "<Linux>";
    WriteResultRow(writer, AssetColumns(), columns, AssetCells{table, tables}, asset);
    const std::string row = client.Output();
    // The patterns take in the closing and opening brackets of the surrounding tags, so they match
    // a cell's whole content. The placeholder "<not reported>" has to be escaped like any value.
    EXPECT_NE(row.find(">&lt;Linux&gt;<"), std::string::npos) << row;
    EXPECT_NE(row.find(">&lt;not reported&gt;<"), std::string::npos) << row;
    EXPECT_NE(row.find(">yes<"), std::string::npos) << row;
}

TEST_F(AssetPagesTest, TheListWithChosenProperties) {
    const std::string plain = D().Render("page=UnmanagedAssetsReport");
    EXPECT_EQ(LinkTexts(plain, "SingleUnmanagedAssetReport"),
              D().QueryColumn("select AssetID::text from UNMANAGEDASSET_ASSETS where IsDeleted = 0 order by AssetID"));
    // Both checks are needed: the raw name must be absent and its escaped form present, otherwise
    // a page that left the source out would pass.
    EXPECT_EQ(plain.find(kHostileComputerName), std::string::npos) << "a source named with markup";
    EXPECT_NE(plain.find("&lt;script&gt;alert("), std::string::npos);
    // Two properties in name order whatever the request's order; an asset
    // without one shows "<not reported>".
    const std::vector<std::vector<std::string>> csv =
        CSVRows(D().Render("page=UnmanagedAssetsReport&AssetColumns=Owner%20%3Cb%3E&AssetColumns=OS&"
                           "AssetColumns=OS&ExportCSV=1&SortColumn=4-1&ColumnSortOrder=-4"));
    // The request names "Owner <b>" first and OS twice, while the headings below expect OS once
    // and ahead of it.
    std::vector<std::vector<std::string>> rows;
    // Four fixed columns and two chosen ones make six fields; CSV lines of another length are not
    // part of the table and are dropped.
    for (const auto& row : csv)
        if (row.size() == 6) rows.push_back(row);
    // An assertion that stops the test, because the checks below index up to rows[3].
    ASSERT_EQ(rows.size(), 4U) << "the headings and three assets";
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Asset ID", "Database Name", "Source Name", "Running Client", "OS",
                                                 "Owner <b>"}));
    EXPECT_EQ(rows[1][0], "3") << "the asset without an OS first";
    EXPECT_EQ(rows[1][4], "<not reported>");
    EXPECT_EQ(rows[2][4], "Linux");
    // CSV is not HTML, so the value is expected exactly as stored, markup included.
    EXPECT_EQ(rows[2][5], kHostileTag);
    EXPECT_EQ(rows[2][3], "yes");
    EXPECT_EQ(rows[3][4], "Windows");
    // The form offers the filterable kinds, the chosen ones selected.
    const std::string form = D().Render("page=UnmanagedAssetsReport&EditReport=1&AssetColumns=OS");
    // The selected mark and the name are matched together, which ties the selection to OS and not
    // to some other option.
    EXPECT_NE(form.find(" selected >OS</option>"), std::string::npos) << form;
    EXPECT_NE(form.find(">Owner &lt;b&gt;</option>"), std::string::npos);
    EXPECT_EQ(form.find(">Hidden</option>"), std::string::npos) << "not filterable";
    EXPECT_NE(D().Render("page=CreateNewReport2&ReportType=ua").find("name=\"AssetColumns\""), std::string::npos);
}

TEST_F(AssetPagesTest, OneAssetsProperties) {
    const std::string page = D().Render("page=SingleUnmanagedAssetReport&AssetID=" + Encoded("Main/1"));
    EXPECT_NE(page.find("Scanner"), std::string::npos);
    EXPECT_LT(page.find("<b>OS:</b>"), page.find("<b>Owner &lt;b&gt;:</b>")) << "by name";
    EXPECT_EQ(page.find(kHostileTag), std::string::npos);
    EXPECT_NE(page.find("&lt;b onmouseover="), std::string::npos);
    // An unknown asset number and, below, an unknown database name both give a normal page with a
    // message, not an exception.
    EXPECT_NE(D().Render("page=SingleUnmanagedAssetReport&AssetID=" + Encoded("Main/99"))
                  .find("The unmanaged asset could not be found in the database."),
              std::string::npos);
    EXPECT_NE(D().Render("page=SingleUnmanagedAssetReport&AssetID=" + Encoded("Other/1"))
                  .find("The unmanaged asset could not be found in the database."),
              std::string::npos);
    // Malformed requests do throw, each in its own way: no AssetID at all, an identifier without
    // the "/" part, and one whose part after the slash is not a number.
    EXPECT_THROW(D().Render("page=SingleUnmanagedAssetReport"), URLParameterNotFound);
    EXPECT_THROW(D().Render("page=SingleUnmanagedAssetReport&AssetID=Main"), ExceptionPL);
    EXPECT_THROW(D().Render("page=SingleUnmanagedAssetReport&AssetID=" + Encoded("Main/x")), NotANumeral);
}

TEST_F(AssetPagesTest, NoPageKeepsTheSessionsHeldAfterItsWalks) {
    for (const char* query : {"page=UnmanagedAssetsReport&AssetColumns=OS", "page=UnmanagedAssetsReport&EditReport=1",
                              "page=SingleUnmanagedAssetReport&AssetID=Main%2F1"}) {
        // The three queries cover the list, its column form and the page of one asset. Streaming
        // the query names the one that failed.
        EXPECT_FALSE(D().PageLeavesSessionsHeld(query)) << query;
    }
}

}  // namespace
