// The Patchel boxes and list without a database: the information box of
// each kind, the description link in each output mode, the list's column
// comparisons (counts, optional fields, severities) and the set helpers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Database/Objects/DatabaseObject.h"
#include "Database/Objects/SiteNames.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Store/Patchel/VNTPatchel.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Pages/PatchelTables/PatchelInfoBoxInternal.h"
#include "WebReports/Pages/PatchelTables/PatchelList.h"
#include "WebReports/Pages/PatchelTables/PatchelTables.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// Builds a VNTPatchel from an in-memory row, so no database is needed. The fields are put on the
// row as text before the VNTPatchel is constructed from it; a field left out of the list stays
// absent, which the tests use as a case different from an empty or zero value.
VNTPatchel MakePatchel(const std::string& name, const std::vector<std::pair<std::string, std::string>>& fields) {
    DatabaseObject row(CPropertiesRow(kActionSiteName, 7, true, ManyVersion(), 0, ZonedTime(), "loader", 0, name), 1);
    for (const auto& [field, value] : fields) row.SetFieldText(field, ConstData(value));
    return VNTPatchel(row, RetrievedPropertyIndex());
}

// The member order matters: context_ is constructed from global_, so global_ has to be declared
// before it, and root_ comes before both. Destruction runs the other way round, so context_ goes
// first.
class PatchelTablesTest : public ::testing::Test {
protected:
    // Each call writes into its own client, so the returned text holds one box and the checks for
    // absent text can't be misled by an earlier one.
    std::string Box(const VNTPatchel& patchel, std::int32_t kind) {
        MemoryClientWriter client;
        WebReportsHTML writer(client);
        PrintPatchelInfoBox(writer, patchel, Html::Literal("ID"), Html::Literal("NAME"), Html::Literal("SITE"), kind);
        return client.Output();
    }

    TemporaryInstallationRoot root_;
    NoSessionsGlobalState global_;
    WebReportsDataContext context_{global_, nullptr};
};

TEST_F(PatchelTablesTest, TheInformationBoxByKindAndField) {
    const VNTPatchel plain = MakePatchel("P", {});
    struct Case {
        std::int32_t kind;
        const char* name;
        const char* id;
    };
    // Kinds 0, 1 and 2 each have their own pair of labels; 7 stands for a kind without labels of
    // its own, which gets those of kind 0.
    for (const Case& c : {Case{0, "Patchel Name:", "Patchel ID:"}, Case{1, "Task Name:", "Task ID:"},
                          Case{2, "Baseline Name:", "Baseline ID:"}, Case{7, "Patchel Name:", "Patchel ID:"}}) {
        const std::string box = Box(plain, c.kind);
        EXPECT_NE(box.find(c.name), std::string::npos) << c.kind;
        EXPECT_NE(box.find(c.id), std::string::npos) << c.kind;
        EXPECT_EQ(box.find("Download Size:"), std::string::npos) << "no line for a field the Patchel lacks";
    }
    // A download size of "0" is a present field and gets a line reading <no download>, unlike the
    // absent field above, which gets no line. Field values arrive as plain text, so the box has to
    // escape their angle brackets and ampersands.
    const VNTPatchel full = MakePatchel("P", {{"Category", "<Security>"},
                                              {"Download Size", "0"},
                                              {"Source Severity", "Critical"},
                                              {"Source Release Date", "3/1/2024"},
                                              {"MIME_x-patchel-cve", "CVE-1 & 2"}});
    const std::string box = Box(full, 0);
    EXPECT_NE(box.find("&lt;no download&gt;"), std::string::npos) << box;
    EXPECT_NE(box.find("&lt;Security&gt;"), std::string::npos);
    EXPECT_NE(box.find("3/1/2024"), std::string::npos);
    EXPECT_NE(box.find("CVE-1 &amp; 2"), std::string::npos);
    EXPECT_NE(box.find("NAME"), std::string::npos) << "the caller's markup as it is";
}

TEST_F(PatchelTablesTest, TheDescriptionLinkInEachOutputMode) {
    MemoryClientWriter client;
    WebReportsHTML writer(client);
    // A site name whose apostrophe and parenthesis would end the script's
    // string: escaped for the script, its percent signs for the
    // "javascript:" address (which a browser percent-decodes before it runs
    // it), then for the attribute.
    const std::string link = MakePatchelDescriptionLink(writer, "It's (x)", 5, "View <Description>").Markup();
    // The space shows the layers: %20 in the object identifier, %2520 in the query string, %252520
    // in the "javascript:" address. The slash before the number has one layer less, so it ends as
    // %252f. The backslash before the apostrophe keeps the script's string open, and &amp; is the
    // attribute's escaping.
    EXPECT_NE(
        link.find("<a href=\"javascript:OpenNewWindow( 'PatchelID=It\\'s%252520(x)%252f5&amp;page=PatchelDescription', "
                  "'patcheldescription', '800', '600', 'scrollbars=yes' );\">"),
        std::string::npos)
        << link;
    EXPECT_NE(link.find(">View &lt;Description&gt;</a>"), std::string::npos);
    // What the description page reads back from the address.
    URLParameters parameters;
    // This is the query after the browser has undone one layer of the link above. Two decodings
    // remain for the space and one for the slash, shared between the query parser and
    // ParseObjectIdentifier, which splits off the number.
    parameters.ParseQueryString("PatchelID=It's%2520(x)%2f5&page=PatchelDescription");
    std::string site;
    std::uint32_t number = 0;
    ParseObjectIdentifier(parameters.GetValue("PatchelID"), site, number);
    EXPECT_EQ(site, "It's (x)");
    EXPECT_EQ(number, 5U);
    // The output mode is read when the link is made, so the same writer now yields the bare text
    // without an anchor or script.
    writer.SetOutputMode(kOutputCSV);
    EXPECT_EQ(MakePatchelDescriptionLink(writer, "It's", 5, "View Description").Markup(), "View Description");
}

TEST_F(PatchelTablesTest, TheListComparesByEveryColumnKind) {
    PatchelCountMaps counts;
    PatchelListTables tables(counts);
    // The identity gone deliberately gets no entry in tables.
    const VNTPatchelID a{1, 1}, b{1, 2}, c{1, 3}, gone{1, 9};
    // Adds a row to tables under its full identity; std::nullopt stands for a field the Patchel
    // lacks.
    const auto entry = [&](const VNTPatchelID& id, const char* name, std::optional<std::string> severity,
                           std::optional<std::string> category, std::optional<std::int64_t> size) {
        PatchelListEntry made;
        made.fields.id = static_cast<std::uint32_t>(id.ID);
        made.fields.name = name;
        made.fields.severity = std::move(severity);
        made.fields.category = std::move(category);
        made.fields.downloadSize = size;
        tables.entries.emplace(id, made);
    };
    entry(a, "beta", "Critical", std::nullopt, std::nullopt);
    entry(b, "Alpha", "critical", "Z", 10);
    entry(c, "gamma", "Low", "A", 0);
    // The counts are filled after tables was built on them, so the count cases also need tables to
    // read this same object. b gets no count on purpose.
    counts.affected[a] = 3;
    counts.affected[c] = 1;
    ReportColumnList columns;
    URLParameters none;
    const ColumnSortOrder order(none, "");
    const RowSortContext sort{context_, order, columns, &tables};
    // Compares two identities directly, without sorting a list, so the expected values are those
    // of the ascending order.
    const auto compare = [&](const VNTPatchelID& x, const VNTPatchelID& y, std::int32_t kind) {
        return CompareRowsByColumn(x, y, sort, ReportColumn{kind, "", true});
    };
    struct Case {
        const char* what;
        VNTPatchelID x, y;
        std::int32_t kind;
        int expected;
    };
    // Absent values are not treated alike: a missing count is 0, so b sorts below c with 1, while
    // a missing size sorts after c's real size of 0. The severity "critical" matches no known
    // spelling and ranks 0, below even "Low".
    const Case cases[] = {
        {"names as sort texts", b, a, ColumnKind::kPatchelName, -1},
        {"IDs", c, a, ColumnKind::kPatchelID, 1},
        {"a count the map lacks is 0", b, c, ColumnKind::kAffected, -1},
        {"counts", a, c, ColumnKind::kAffected, 1},
        {"a missing category after a present one", a, b, ColumnKind::kCategory, 1},
        {"present categories in byte order", c, b, ColumnKind::kCategory, -1},
        {"a missing size after a present one", a, c, ColumnKind::kDownloadSize, 1},
        {"sizes as numbers", c, b, ColumnKind::kDownloadSize, -1},
        {"Low below Critical", c, a, ColumnKind::kSeverity, -1},
        {"a severity in other letter case ranks 0", b, c, ColumnKind::kSeverity, -1},
        {"a Patchel the stores no longer hold equals every row", gone, a, ColumnKind::kPatchelName, 0},
        {"a column the list does not show", a, b, ColumnKind::kOptions, 0},
    };
    // The comparison is with the exact number, so a comparator that returned some other negative
    // or positive value would fail here although its sign was right.
    for (const Case& t : cases) EXPECT_EQ(compare(t.x, t.y, t.kind), t.expected) << t.what;
}

TEST_F(PatchelTablesTest, SetsFromCounts) {
    VNTPatchelIDSet set{{1, 1}, {1, 2}, {1, 3}};
    PatchelCountMap first{{{1, 1}, 0}};
    PatchelCountMap second{{{1, 3}, 2}};
    // Being a key is what counts, not the number stored: {1, 1} stays with a count of 0, {1, 3}
    // stays through the second map, and {1, 2} is in neither and goes.
    KeepPatchelsInEitherMap(set, first, second);
    EXPECT_EQ(set, (VNTPatchelIDSet{{1, 1}, {1, 3}}));
    // The set is replaced, not added to: {1, 3} from the step before disappears, and {2, 5} enters
    // without having been there. Counts of 0 and -1 are both left out.
    MakePatchelSetFromCounts(set, PatchelCountMap{{{1, 1}, 0}, {{2, 5}, 4}, {{1, 2}, -1}});
    EXPECT_EQ(set, (VNTPatchelIDSet{{2, 5}}));
}

}  // namespace
