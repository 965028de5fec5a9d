#include "AdminTool/ActionMIME/ActionMIMEWriter.h"

#include <gtest/gtest.h>

#include "AdminTool/ActionMIME/ActionTestSupport.h"

namespace {

using action_test::TestAction;

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST(ActionMIMEWriter, LegacyDocumentCarriesTheStatusAnalysis) {
    TestAction action;
    action.Parameter("a\"=b", "50%").Relevance("true");
    const std::string text = MakeActionMIMEText(action, false);
    EXPECT_EQ(text.rfind("MIME-Version: 1.0\nSubject: Deploy\nContent-Type: multipart/digest; boundary=\"", 0), 0u)
        << text;
    EXPECT_FALSE(Has(text, "version of client >= \"7.0\""));
    EXPECT_TRUE(Has(text, "Subject: Status of Action 123\n"));
    EXPECT_TRUE(Has(text, "X-Action-Component-Type: Action\n"));
    // Original relevance, legacy form: no success headers in the action part.
    EXPECT_FALSE(Has(text, "X-Success-Criteria"));
    EXPECT_FALSE(Has(text, "X-Failed-When"));
    EXPECT_EQ(Count(text, "activate-when: "), 10u);
    EXPECT_TRUE(Has(text, "site-context: \n"));
    EXPECT_TRUE(Has(text, "patchel-context: 123\n"));
    EXPECT_TRUE(Has(text, "action-parameter: \"action issue date\"=\"Sun, 13 Dec 2026 00:19:13 +0000\"\n"));
    EXPECT_TRUE(Has(text, "action-parameter: \"a%22%3db\"=\"50%25\"\n"));
    EXPECT_TRUE(Has(text, "\n\nrun notepad.exe\n"));
    EXPECT_TRUE(Has(text, "X-Patchel-ID: 123\n"));
    EXPECT_FALSE(Has(text, "X-Patchel-Urgent"));
}

TEST(ActionMIMEWriter, CurrentFormDocuments) {
    TestAction offer;
    offer.Settings().SetIsOffer(true);
    offer.Relevance("TRUE");
    const std::string offered = MakeActionMIMEText(offer, false);
    EXPECT_TRUE(Has(offered, "X-Relevant-When: version of client >= \"7.0\"\n"));
    EXPECT_FALSE(Has(offered, "Status of Action"));
    EXPECT_FALSE(Has(offered, "Applicability"));
    EXPECT_TRUE(Has(offered, "X-Success-Criteria: OriginalRelevance\n"));
    EXPECT_TRUE(Has(offered, "x-offer: 1\n"));
    EXPECT_TRUE(Has(offered, "X-Vantrel-Minimum-Required-Client-Version: 7.0.0.0\n"));

    TestAction plain;
    plain.Script("application/x-Patchel-Windows-Shell", "download http://x/a.exe\nrun a.exe");
    const std::string current = MakeActionMIMEText(plain, true);
    EXPECT_TRUE(Has(current, "X-Classify-Subsequent-Relevance: Applicability\nX-Relevant-When: exists file \"x\"\n"));
    EXPECT_TRUE(Has(current, "action-requires-downloads: 1\n"));
    EXPECT_EQ(Count(current, "activate-when"), 0u);
    EXPECT_TRUE(Has(current, "locking-exempt: 0\n"));
}

TEST(ActionMIMEWriter, SubscriptionActionHasNoLegacyPartNoTargetingBlock) {
    TestAction subscription;
    subscription.Kind(ActionKind::Subscription);
    const std::string text = MakeActionMIMEText(subscription, false);
    EXPECT_FALSE(Has(text, "Status of Action"));
    EXPECT_FALSE(Has(text, "version of client >= \"7.0\""));
    EXPECT_TRUE(Has(text, "X-Action-Suppress-Reporting: 1\n"));
    EXPECT_FALSE(Has(text, "X-Classify-Subsequent-Relevance: Targeting"));
    EXPECT_TRUE(Has(text, "X-Classify-Subsequent-Relevance: Applicability\n"));
    EXPECT_FALSE(Has(text, "X-Failed-When"));

    TestAction rights;
    rights.Kind(ActionKind::ManagementRights);
    const std::string managed = MakeActionMIMEText(rights, false);
    EXPECT_TRUE(Has(managed, "X-Patchel-Urgent: true\n"));
    EXPECT_TRUE(Has(managed, "X-Classify-Subsequent-Relevance: Targeting\nX-Relevant-When: "));
}

TEST(ActionMIMEWriter, ListTargetingGoesIntoTheDocumentHeader) {
    TestAction action;
    TargetingFields targeting;
    targeting.SetComputerIDs({7, 9});
    action.Targeting(targeting);
    const std::string text = MakeActionMIMEText(action, true);
    const std::string relevance = action.GetTargetingFields().GetTargetRelevance();
    ASSERT_FALSE(relevance.empty());
    EXPECT_TRUE(Has(text.substr(0, text.find("\n\n")), "X-Relevant-When: " + relevance + "\n"));
    EXPECT_TRUE(Has(text, "X-Classify-Subsequent-Relevance: Targeting\nX-Relevant-When: true\n"));
}

}  // namespace
