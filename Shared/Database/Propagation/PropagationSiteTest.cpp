/*
 * Exercises the order, the tags and the misuse answers of sites while a capturing log writer
 * records critical lines. Tests of correct use end by expecting no captured line, and the misuse
 * test counts the lines instead. This way a failed requirement shows up even where the returned
 * value looks right.
 */
#include "Database/Propagation/PropagationSite.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"

namespace {

class PropagationSiteTest : public testing::Test {
protected:
    PropagationSiteTest()
        : registration_(std::make_unique<CapturingLogWriter>(lines_, std::initializer_list<std::string>{"critical"})) {}

    // Flushes before reading, so that lines still pending in the log manager are counted.
    std::vector<std::string> Lines() {
        LogManager::Instance().Flush();
        return lines_.Lines();
    }

    // Declared before registration_, whose writer fills it: members are destroyed in reverse
    // order, so the lines outlive the registration.
    CapturedLines lines_;
    LogWriterRegistration registration_;
};

TEST_F(PropagationSiteTest, KindsOrderBeforeNames) {
    const PropagationSite master = PropagationSite::MasterActionSite();
    const PropagationSite ann = PropagationSite::OperatorSite("ann");
    const PropagationSite annie = PropagationSite::OperatorSite("annie");
    const PropagationSite bob = PropagationSite::OperatorSite("bob");
    const PropagationSite custom = PropagationSite::CustomSite(CustomSiteName("Alpha"));
    const PropagationSite custom2 = PropagationSite::CustomSite(CustomSiteName("Beta"));

    // Equal sites must not be less than each other, or a map could not find its keys.
    EXPECT_FALSE(master.IsLessThan(PropagationSite()));
    EXPECT_TRUE(master.IsLessThan(ann));
    EXPECT_TRUE(ann.IsLessThan(annie)) << "a prefix sorts first";
    EXPECT_TRUE(annie.IsLessThan(bob));
    EXPECT_TRUE(bob.IsLessThan(custom));
    EXPECT_TRUE(custom.IsLessThan(custom2));
    EXPECT_FALSE(custom2.IsLessThan(custom));

    // The entries are given out of order. The master action site (3) must come first and the
    // custom site (1) last, whatever the names are.
    std::map<PropagationSite, int> sites = {{custom, 1}, {bob, 2}, {master, 3}, {ann, 4}};
    EXPECT_EQ(sites.begin()->second, 3);
    EXPECT_EQ(sites.rbegin()->second, 1);
    EXPECT_EQ(sites.count(PropagationSite::OperatorSite("bob")), 1u);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(PropagationSiteTest, TagsNameTheSiteInSignedContent) {
    MastheadOperatorList operators;
    operators.Add(MastheadOperator(7, "Jane Doe", "Operator", "jane", true, true, false));
    EXPECT_EQ(PropagationSite::MasterActionSite().GetSiteTag(operators), "actionsite");
    // The list holds "jane" with number 7, so this also shows that the lookup ignores letter case.
    EXPECT_EQ(PropagationSite::OperatorSite("JANE").GetSiteTag(operators), "opsite7");
    EXPECT_EQ(PropagationSite::OperatorSite("gone").GetSiteTag(operators), "opsite0")
        << "an operator missing from the masthead gets the empty entry's number";
    EXPECT_EQ(PropagationSite::CustomSite(CustomSiteName("Web Team")).GetSiteTag(operators), "CustomSite_Web-5fTeam");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(PropagationSiteTest, MisuseIsReportedAndAnswered) {
    const PropagationSite master = PropagationSite::MasterActionSite();
    EXPECT_EQ(master.GetOperatorName(), "");
    EXPECT_TRUE(master.GetCustomSiteName().IsEmpty());
    // Kind 5 is outside the enumeration and is kept as given, so it reaches the default branches
    // of both switches.
    const PropagationSite strange(5, CustomSiteName(), "");
    EXPECT_FALSE(strange.IsLessThan(PropagationSite(5, CustomSiteName(), "")));
    EXPECT_EQ(strange.GetSiteTag(MastheadOperatorList()), "actionsite");
    const std::vector<std::string> lines = Lines();
    // One line comes from each of the two accessors, one from the comparison and one from the tag.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("kind_ == Operator"), std::string::npos);
    EXPECT_NE(lines[1].find("kind_ == Custom"), std::string::npos);
}

}  // namespace
