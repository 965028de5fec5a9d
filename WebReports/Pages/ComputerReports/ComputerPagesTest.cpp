// The computer pages over the report pages' deployment (twelve computers
// whose reports went through the filling service's passes): the rows and
// counts of each page against SQL on the same database, sorting and paging,
// a restricted user, texts with markup shown escaped, and the CSV export.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Sharewell/Format/FormatOverrides.h"
#include "Sharewell/Format/MapFormatOverrideTable.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Store/Site/VNTSiteStore.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Pages/ActionReports/ReportActionList.h"
#include "WebReports/Pages/ComputerReports/ReportComputerList.h"
#include "WebReports/Pages/ComputerTable/ComputerTableInternal.h"
#include "WebReports/Pages/ReportPagesTesting/ReportPagesDeployment.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"

namespace {

using namespace report_pages_test;

class ComputerPagesTest : public ReportPagesTest {
protected:
    static void SetUpTestSuite() {
        InstallComputerReports();
        InstallActionReports();
        ReportPagesTest::SetUpTestSuite();
    }
};

// The computer IDs of a page's computer links (name, then ID, per row).
std::vector<std::string> ComputerIDs(const std::string& page) {
    const std::vector<std::string> links = LinkTexts(page, "SingleComputerReport");
    std::vector<std::string> ids;
    for (std::size_t i = 1; i < links.size(); i += 2) ids.push_back(links[i]);
    return ids;
}

std::vector<std::string> Sorted(std::vector<std::string> values) {
    std::sort(values.begin(), values.end());
    return values;
}

std::vector<std::string> AllComputers() {
    std::vector<std::string> ids;
    for (std::uint32_t id = kFirstComputer; id < kFirstComputer + kComputerCount; ++id)
        ids.push_back(std::to_string(id));
    return ids;
}

// A computer's row: its name escaped in its link, and "<not reported>" for
// one that never reported; the extra column only when chosen.
TEST(ComputerTableRowTest, UnreportedComputerAndExtraColumn) {
    TemporaryInstallationRoot root;
    NoSessionsGlobalState global;
    WebReportsDataContext dataContext{global, nullptr};
    const URLParameters parameters;
    MemoryClientWriter client;
    WebReportsHTML writer{client};
    for (const bool extra : {false, true}) {
        ReportColumnList columns;
        BuildComputerTableColumns(columns, extra ? "Extra" : "");
        WebReportsComputerWithTime computer("pc<b>", 3, -1);
        computer.extraText = "x<y";
        writer.StartStripedTable("", "", "");
        WriteResultRow(writer, ComputerColumns(), columns,
                       ReportTableContext{writer, parameters, dataContext, "", columns}, computer);
        const std::string row = client.Output();
        client.Clear();
        EXPECT_NE(row.find("&lt;not reported&gt;"), std::string::npos) << row;
        EXPECT_EQ(row.find("pc<b>"), std::string::npos) << row;
        EXPECT_NE(row.find("pc&lt;b&gt;"), std::string::npos) << row;
        EXPECT_EQ(row.find("x&lt;y") != std::string::npos, extra) << row;
    }
}

TEST_F(ComputerPagesTest, AllComputersSortPageAndRestrict) {
    const std::string all = D().Render("page=CreateNewReport2&ReportType=sc");
    EXPECT_EQ(Sorted(ComputerIDs(all)), AllComputers()) << all;
    EXPECT_NE(all.find("(12 computers found. Displaying computers 1-12)"), std::string::npos);
    // The computer whose name holds markup and quotes is shown escaped.
    EXPECT_EQ(all.find(kHostileComputerName), std::string::npos);
    EXPECT_NE(all.find("&lt;script&gt;alert("), std::string::npos);
    // By ID descending, five rows a page, the second page.
    RenderOptions five;
    five.resultsPerPage = "5";
    const std::string second =
        D().Render("page=CreateNewReport2&ReportType=sc&SortColumn=1-0&ColumnSortOrder=-1&ResultPage=2", five);
    EXPECT_EQ(ComputerIDs(second), (std::vector<std::string>{"1006", "1005", "1004", "1003", "1002"}));
    EXPECT_NE(second.find("(12 computers found. Displaying computers 6-10)"), std::string::npos);
    // A page beyond the last shows the last; the CSV export every row.
    EXPECT_EQ(ComputerIDs(D().Render(
                  "page=CreateNewReport2&ReportType=sc&SortColumn=1-1&ColumnSortOrder=-1&ResultPage=9", five)),
              (std::vector<std::string>{"1010", "1011"}));
    const std::vector<std::vector<std::string>> csv =
        CSVRows(D().Render("page=CreateNewReport2&ReportType=sc&SortColumn=1-1&ColumnSortOrder=-1&ExportCSV=1", five));
    std::vector<std::string> csvIDs;
    for (const auto& row : csv)
        if (row.size() == 4 && row[1].size() == 4 && row[1][0] == '1') csvIDs.push_back(row[1]);
    EXPECT_EQ(csvIDs, AllComputers());
    const auto hostileRow = std::find_if(csv.begin(), csv.end(), [](const auto& row) {
        return row.size() == 4 && row[1] == std::to_string(kHostileComputer);
    });
    ASSERT_NE(hostileRow, csv.end());
    EXPECT_EQ((*hostileRow)[0], kHostileComputerName) << "the CSV field holds the name itself";
    // A name prefix (ASCII case ignored, leading blanks dropped): SIM-1000 to
    // SIM-1009 but the computer named otherwise.
    EXPECT_EQ(ComputerIDs(D().Render("page=CreateNewReport2&ReportType=sc&ComputerNameBegins=%20%20sim-100")).size(),
              9U);
    // A user restricted to bob's computers sees those alone.
    RenderOptions bob;
    bob.restrict = RestrictToBob;
    bob.userName = "restricted";
    bob.administrator = false;
    bob.loginKey = "key-bob";
    EXPECT_EQ(Sorted(ComputerIDs(D().Render("page=CreateNewReport2&ReportType=sc", bob))),
              (std::vector<std::string>{"1008", "1009", "1010", "1011"}));
}

TEST_F(ComputerPagesTest, ComputersWithAPropertyValue) {
    const std::string tagValues =
        "select ComputerID::text from QUESTIONRESULTS q where q.SiteID = 1 and q.AnalysisID = " +
        std::to_string(kTagProperty) + " and q.PropertyID = 1";
    const auto withValue = [&](const std::string& value) {
        return Sorted(D().QueryColumn(tagValues +
                                      " and q.IsFailure = 0 and exists (select 1 from "
                                      "regexp_split_to_table(rtrim(q.ResultsText, E'\\n'), E'\\n') v "
                                      "where lower(v) = lower(" +
                                      std::string("'") + value + "'))"));
    };
    std::vector<std::string> notReported;
    const std::vector<std::string> reported = D().QueryColumn(tagValues);
    for (const std::string& id : AllComputers())
        if (std::find(reported.begin(), reported.end(), id) == reported.end()) notReported.push_back(id);
    struct Case {
        std::string property;
        std::string value;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Tag", "alpha", withValue("alpha")},  // in any letter case, among several values
        {"Tag", "ALPHA", withValue("alpha")},
        {"Tag", "9", withValue("9")},
        {"Tag", "<error>", Sorted(D().QueryColumn(tagValues + " and q.IsFailure = 1"))},
        {"Tag", "<none>", Sorted(D().QueryColumn(tagValues + " and q.ResultsCount = 0"))},
        {"Tag", "<not reported>", notReported},
        {"Tag", "boom", {}},  // an error's text is no value
        {"Tag", kHostileTag, {"1002"}},
        {"Custom/Tag/" + std::string(40, 'x'), "beta", withValue("beta")},  // a key text with a digest no property has
        // A master operator's name lists every computer with a result; a
        // plain operator's only the computers that name it.
        {"Client Administrators", "admin", AllComputers()},
        {"Client Administrators", "bob", {"1008", "1009", "1010", "1011"}},
    };
    for (const Case& c : cases) {
        const std::string page = D().Render("page=ComputerListReport&RetrievedProperty=" + Encoded(c.property) +
                                            "&RetrievedValue=" + Encoded(c.value));
        EXPECT_EQ(Sorted(ComputerIDs(page)), c.expected) << c.property << " = " << c.value;
    }
    // The title names the property and the value, escaped.
    const std::string hostile =
        D().Render("page=ComputerListReport&RetrievedProperty=Tag&RetrievedValue=" + Encoded(kHostileTag));
    EXPECT_EQ(hostile.find(kHostileTag), std::string::npos);
    EXPECT_NE(hostile.find("Computers with &quot;Tag&quot; value of &quot;&lt;b onmouseover="), std::string::npos)
        << hostile;
    // Both parameters are required.
    EXPECT_THROW(D().Render("page=ComputerListReport&RetrievedProperty=Tag"), URLParameterNotFound);
    // A restricted user gets its own computers only.
    RenderOptions bob;
    bob.restrict = RestrictToBob;
    bob.userName = "restricted";
    bob.administrator = false;
    bob.loginKey = "key-bob";
    EXPECT_EQ(Sorted(ComputerIDs(D().Render(
                  "page=ComputerListReport&RetrievedProperty=Tag&RetrievedValue=%3Cnot%20reported%3E", bob))),
              (std::vector<std::string>{}));
    EXPECT_EQ(Sorted(ComputerIDs(D().Render("page=ComputerListReport&RetrievedProperty=Tag&RetrievedValue=9", bob))),
              (std::vector<std::string>{"1010", "1011"}));
}

TEST_F(ComputerPagesTest, ComputersByGroup) {
    const std::vector<std::string> members =
        Sorted(D().QueryColumn("select ComputerID::text from PATCHELRESULTS where SiteID = 2 and ID = " +
                               std::to_string(kComputerGroup) + " and IsRelevant = 1"));
    const auto shownMembers = [](const std::string& page) {
        std::vector<std::string> ids;
        std::size_t at = page.find("Group &lt;Twenty&gt;");
        while ((at = page.find("<td>", at + 1)) != std::string::npos) {
            const std::size_t end = page.find("</td>", at);
            const std::string cell = page.substr(at + 4, end - at - 4);
            if (cell.size() == 4 && std::all_of(cell.begin(), cell.end(), ::isdigit)) ids.push_back(cell);
        }
        return Sorted(ids);
    };
    const std::string page = D().Render("page=CreateNewReport2&ReportType=cg");
    EXPECT_EQ(page.find("Group <Twenty>"), std::string::npos) << "the name is escaped";
    EXPECT_EQ(shownMembers(page), members) << page;
    RenderOptions bob;
    bob.restrict = RestrictToBob;
    bob.userName = "restricted";
    bob.administrator = false;
    bob.loginKey = "key-bob";
    std::vector<std::string> bobMembers;
    for (const std::string& id : members)
        if (id >= "1008") bobMembers.push_back(id);
    EXPECT_EQ(shownMembers(D().Render("page=CreateNewReport2&ReportType=cg", bob)), bobMembers)
        << "a restricted user sees its own members only";
}

TEST_F(ComputerPagesTest, ComputersOfAPatchel) {
    const std::string identifier = Encoded(D().PatchelIdentifier(1));
    const auto results = [](const char* relevant) {
        return Sorted(
            D().QueryColumn("select ComputerID::text from PATCHELRESULTS where SiteID = 2 and ID = 1 and "
                            "IsRelevant = " +
                            std::string(relevant)));
    };
    const std::string affected = D().Render("page=RelevantComputerListReport&Patchel=" + identifier);
    EXPECT_EQ(Sorted(ComputerIDs(affected)), results("1")) << affected;
    EXPECT_NE(affected.find("Time Detected"), std::string::npos);
    EXPECT_NE(affected.find("Patchel 1"), std::string::npos) << "the summary box";
    EXPECT_NE(affected.find("page=PatchelDescription"), std::string::npos);
    const std::string remediated = D().Render("page=RemediatedComputerListReport&Patchel=" + identifier);
    EXPECT_EQ(Sorted(ComputerIDs(remediated)), results("0"));
    EXPECT_NE(remediated.find("Time Remediated"), std::string::npos);
    // Sorted by the extra column, the times in order.
    const std::string byTime = D().Render("page=RelevantComputerListReport&Patchel=" + identifier +
                                          "&SortColumn=4-1&ColumnSortOrder=-4&ExportCSV=1");
    std::vector<std::string> times;
    for (const auto& row : CSVRows(byTime))
        if (row.size() == 5 && row[1] != "Computer ID") times.push_back(row[4]);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // A Patchel the database does not hold, and identifiers that name nothing.
    const std::string missing =
        D().Render("page=RelevantComputerListReport&Patchel=" + Encoded(D().PatchelIdentifier(999)));
    EXPECT_NE(missing.find("The Patchel does not exist in the database or is being filtered out."), std::string::npos);
    EXPECT_THROW(D().Render("page=RelevantComputerListReport&Patchel=" + Encoded("No Such Site/1")), NoSuchSiteID);
    EXPECT_THROW(D().Render("page=RelevantComputerListReport&Patchel=nothing"), ExceptionPL);
    EXPECT_THROW(D().Render("page=RelevantComputerListReport"), URLParameterNotFound);
}

// The rows of the CSV table whose heading row begins with the text, the
// heading row first.
std::vector<std::vector<std::string>> CSVTable(const std::string& csv, const std::string& first) {
    std::vector<std::vector<std::string>> table;
    for (const std::vector<std::string>& row : CSVRows(csv)) {
        if (table.empty() && (row.empty() || row.front() != first)) continue;
        if (!table.empty() && row.size() != table.front().size()) break;
        table.push_back(row);
    }
    return table;
}

// A computer's action results with a translation loaded: the status and
// source-type texts stay English, and "Result" is the computer's own result
// of the action, as the action's page shows it for the computer; that page's
// facts are translated.
TEST_F(ComputerPagesTest, ActionResultsKeepEnglishTextsAndShowTheComputersResult) {
    const MapFormatOverrideTable translation{{"Open", "Offen"},       {"Expired", "Abgelaufen"}, {"Patchel", "Luecke"},
                                             {"Task", "Aufgabe"},     {"Custom", "Eigene"},      {"Baseline", "Basis"},
                                             {"Unknown", "Unbekannt"}};
    const FormatOverrideRegistration loaded(translation);
    const auto table = CSVTable(
        D().Render("page=SingleComputerReport&ComputerName=" + Encoded("Main/1000") + "&ExportCSV=1"), "Action ID");
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.front(), (std::vector<std::string>{"Action ID", "Status", "Source Type", "Name", "Sitename",
                                                       "Operator", "Start Time", "Result"}));
    const std::map<std::string, std::string> sourceTypes = {
        {"00-10", "Patchel"}, {"00-11", "Patchel"}, {"00-12", "Task"}, {"00-13", "Baseline"}, {"00-14", "Custom"}};
    std::size_t checked = 0;
    for (std::size_t i = 1; i < table.size(); ++i) {
        const std::vector<std::string>& row = table[i];
        SCOPED_TRACE(row.front());
        EXPECT_EQ(row[1], "Open");
        const auto type = sourceTypes.find(row.front());
        if (type != sourceTypes.end()) {
            EXPECT_EQ(row[2], type->second);
            ++checked;
        }
        // The action's page: the computer's row and its result.
        const std::string number = std::to_string(std::stoul(row.front().substr(3)));
        const std::string actionPage = D().Render("page=SingleActionReport&ActionID=Main%2F" + number + "&ExportCSV=1");
        // (A multiple action group's page lists its members instead.)
        if (actionPage.find("Multiple Action Group") != std::string::npos) continue;
        const auto computers = CSVTable(actionPage, "Computer Name");
        ASSERT_FALSE(computers.empty()) << actionPage;
        // Its facts are in the pages' language.
        EXPECT_NE(actionPage.find("\"Status:\",\"Offen\""), std::string::npos) << actionPage;
        const auto result = std::find(computers.front().begin(), computers.front().end(), "Result");
        ASSERT_NE(result, computers.front().end());
        const auto column = static_cast<std::size_t>(result - computers.front().begin());
        std::string shown;
        for (const std::vector<std::string>& computer : computers)
            if (computer.front() == "SIM-1000") shown = computer[column];
        EXPECT_FALSE(shown.empty());
        EXPECT_EQ(row[7], shown);
    }
    EXPECT_EQ(checked, sourceTypes.size());
}

TEST_F(ComputerPagesTest, SingleComputerSections) {
    const std::string query = "page=SingleComputerReport&ComputerName=" + Encoded("Main/1000");
    const std::string page = D().Render(query);
    EXPECT_NE(page.find("Computer &quot;SIM-1000&quot;"), std::string::npos) << page;
    for (const char* section : {"RPDiv", "CSDiv", "RPaDiv", "FPaDiv", "ADiv", "AnDiv", "CDiv"})
        EXPECT_NE(page.find(std::string("id=\"") + section + "\""), std::string::npos) << section;
    // The properties: Tag's value, the client setting decoded into its name
    // and value.
    EXPECT_NE(page.find(">alpha</a>"), std::string::npos);
    EXPECT_NE(page.find(">name</a>"), std::string::npos);
    EXPECT_NE(page.find(">value one</a>"), std::string::npos);
    // Relevant and remediated Patchels against the database: the Patchels
    // proper that the user may see (not the hidden one, no task).
    const auto patchels = [](const char* relevant) {
        return D().Count(
            "select count(*) from PATCHELRESULTS where SiteID = 2 and ComputerID = 1000 and ID between 1 "
            "and 16 and ID <> " +
            std::to_string(kHiddenPatchel) + " and IsRelevant = " + relevant);
    };
    const auto countLine = [](long long count, const char* item) {
        return "(" + std::to_string(count) + " " + item + (count == 1 ? "" : "s") + " found.";
    };
    EXPECT_NE(page.find(countLine(patchels("1"), "Patchel")), std::string::npos) << countLine(patchels("1"), "Patchel");
    EXPECT_NE(page.find(countLine(patchels("0"), "Patchel")), std::string::npos);
    // The comments that are not deleted, the markup escaped.
    EXPECT_NE(page.find("(2 comments found."), std::string::npos);
    EXPECT_EQ(page.find("withdrawn"), std::string::npos);
    EXPECT_EQ(page.find("<img src=x"), std::string::npos);
    EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    // The action results: one row per reportable action with a result.
    const long long actions = D().Count(
        "select count(*) from ACTIONRESULTS where ComputerID = 1000 and ActionID in (10, 11, 12, 13, 14, 18)");
    EXPECT_NE(page.find(countLine(actions, "action")), std::string::npos)
        << countLine(actions, "action") << page.substr(page.find("id=\"ADiv\""), 3000);

    // The analyses activated for the computer: admin's global activation
    // where the analysis or its activation is relevant; bob's local one
    // only on computers that name bob among their client administrators.
    const auto relevant = [](int site, std::uint32_t id, std::uint32_t computer) {
        return D().Count("select count(*) from PATCHELRESULTS where SiteID = " + std::to_string(site) +
                         " and ID = " + std::to_string(id) + " and ComputerID = " + std::to_string(computer) +
                         " and IsRelevant = 1") > 0;
    };
    for (const std::uint32_t computer : {1000u, 1008u}) {
        const bool global =
            relevant(kExternalSiteID, kAnalysis, computer) || relevant(kActionSiteID, kGlobalActivation, computer);
        const bool local = computer >= kFirstBobComputer && (relevant(kExternalSiteID, kAnalysis, computer) ||
                                                             relevant(kActionSiteID, kLocalActivation, computer));
        const std::string shown =
            D().Render("page=SingleComputerReport&ComputerName=" + Encoded("Main/" + std::to_string(computer)));
        const int count = (global ? 1 : 0) + (local ? 1 : 0);
        const std::string line = "(" + std::to_string(count) + (count == 1 ? " analysis" : " analyses") + " found.";
        EXPECT_NE(shown.find(line), std::string::npos) << computer << shown.substr(shown.find("id=\"AnDiv\""), 400);
    }

    // Paging one section leaves the others on their first page.
    RenderOptions one;
    one.resultsPerPage = "1";
    const std::string paged = D().Render(query + "&ActionResultPage=2", one);
    EXPECT_NE(paged.find("actions found. Displaying action 2-2)"), std::string::npos);
    EXPECT_NE(paged.find("(2 comments found. Displaying comment 1-1)"), std::string::npos);
    // A computer of no database, one the restriction hides, and a missing
    // identifier.
    EXPECT_NE(D().Render("page=SingleComputerReport&ComputerName=" + Encoded("Nope/1000"))
                  .find("The computer cannot be found."),
              std::string::npos);
    RenderOptions bob;
    bob.restrict = RestrictToBob;
    bob.userName = "restricted";
    bob.administrator = false;
    bob.loginKey = "key-bob";
    const std::string hidden = D().Render(query, bob);
    EXPECT_NE(hidden.find("The computer cannot be found."), std::string::npos);
    EXPECT_EQ(hidden.find("SIM-1000"), std::string::npos);
    EXPECT_THROW(D().Render("page=SingleComputerReport"), URLParameterNotFound);
    // The computer with markup in its name: its title and table escaped.
    const std::string hostile =
        D().Render("page=SingleComputerReport&ComputerName=" + Encoded("Main/" + std::to_string(kHostileComputer)));
    EXPECT_EQ(hostile.find(kHostileComputerName), std::string::npos);
    EXPECT_NE(hostile.find("&lt;script&gt;alert("), std::string::npos);
}

}  // namespace
