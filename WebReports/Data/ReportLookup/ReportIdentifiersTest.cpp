// Report identifiers over a reporting database of the test's own: the
// number forms are read without a look-up, the name forms find public
// reports of anyone and private reports of the user (or, for an
// administrator, of the named owner), and stored reports load by number.

#include <gtest/gtest.h>

#include <string>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Store/Site/VNTSiteStore.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Data/SavedReports/WebReport.h"
#include "WebReports/Data/Users/WebReportsUser.h"

namespace {

class ReportIdentifiersTest : public ReportingDatabaseTest {
protected:
    void SetUp() override {
        CreateWebReportsSettingsKeys("localhost");
        WebReportsConfiguration::Instance().Reload();
    }
    // Adds a report saved by the owner; its number.
    std::int32_t Add(const std::string& name, const std::string& owner, bool isPublic) {
        WebReport report;
        report.name = name;
        report.isPublic = isPublic;
        report.type = WebReport::kCustom;
        report.data = "<p>" + name + "</p>";
        database_.GetStoredReportStore().AddReport(report, WebReportsUser::ForName(owner), context_);
        return StoredReportNumber(report.id);
    }
    WebReportID Parse(const std::string& text, const WebReportsUser& user) {
        return ResolveReportIdentifier(context_, user, text);
    }

    TemporaryInstallationRoot root_;
    NoSessionsGlobalState global_;
    WebReportsDataContext context_{global_, &database_};
    WebReportsUser ann_ = WebReportsUser::ForName("ann");
    WebReportsUser bob_ = WebReportsUser::ForName("bob");
    WebReportsUser admin_ = WebReportsUser::ForNameAndAdmin("root", true);
};

TEST_F(ReportIdentifiersTest, NumberFormsAreReadWithoutALookUp) {
    EXPECT_EQ(Parse("7", ann_), StoredReportID(7));
    EXPECT_EQ(Parse("/7", ann_), StoredReportID(7));
    EXPECT_FALSE(IsSessionReport(Parse("7", ann_)));
    EXPECT_THROW(Parse("abc", ann_), NotANumeral);
    EXPECT_THROW(Parse("", ann_), NotANumeral);
    EXPECT_THROW(Parse("-1", ann_), NotANumeral);
    EXPECT_THROW(Parse("99999999999", ann_), NumeralTooLarge);
    EXPECT_THROW(Parse("<script>alert(1)</script>", ann_), NotANumeral);
    // A site form whose site no session has.
    EXPECT_THROW(Parse("Some%20Site/7", ann_), NoSuchSiteID);
    EXPECT_THROW(Parse("Some%20Site/x", ann_), NotANumeral);
}

TEST_F(ReportIdentifiersTest, NameFormsFindVisibleReports) {
    const std::int32_t shared = Add("Shared", "bob", true);
    const std::int32_t annsOwn = Add("Mine", "ann", false);
    const std::int32_t bobsOwn = Add("Mine", "bob", false);
    Add("Shared", "ann", true);  // a later public report of the same name

    EXPECT_EQ(Parse("anyone/Shared/1", ann_), StoredReportID(shared)) << "the first public one, whoever saved it";
    EXPECT_EQ(Parse("bob/Mine/0", ann_), StoredReportID(annsOwn)) << "flag 0: the requester's own";
    EXPECT_EQ(Parse("bob/Mine/0", bob_), StoredReportID(bobsOwn));
    EXPECT_THROW(Parse("bob/Mine/1", ann_), NoSuchReportID) << "no public report of that name";
    EXPECT_THROW(Parse("bob/mine/0", bob_), NoSuchReportID) << "names compare byte for byte";
    EXPECT_THROW(Parse("ann/Mine/0", WebReportsUser::ForName("carl")), NoSuchReportID)
        << "another user's private report stays hidden";
    EXPECT_EQ(Parse("bob/Mine/0", admin_), StoredReportID(bobsOwn)) << "an administrator finds the owner's";
    EXPECT_THROW(Parse("carl/Mine/0", admin_), NoSuchReportID);
    EXPECT_THROW(Parse("bob/Mine/x", ann_), NotANumeral);
    // Encoded parts: a report name with a "/".
    const std::int32_t slashed = Add("a/b", "ann", true);
    EXPECT_EQ(Parse("ann/a%2Fb/1", bob_), StoredReportID(slashed));
}

TEST_F(ReportIdentifiersTest, StoredReportsLoadByNumber) {
    const std::int32_t number = Add("Mine", "ann", false);
    WebReport report;
    ASSERT_TRUE(FindWebReport(context_, StoredReportID(number), report));
    EXPECT_EQ(report.name, "Mine");
    EXPECT_EQ(report.username, "ann");
    EXPECT_EQ(report.type, WebReport::kCustom);
    EXPECT_EQ(report.data, "<p>Mine</p>");

    WebReport untouched;
    untouched.name = "before";
    EXPECT_FALSE(FindWebReport(context_, StoredReportID(number + 1), untouched));
    EXPECT_EQ(untouched.name, "before");
    // A site's report without sessions is not found.
    EXPECT_FALSE(FindWebReport(context_, WebReportID(3, number, 0, false), untouched));
}

}  // namespace
