#include <gtest/gtest.h>

#include "AdminTool/ActionCreators/ActionCreators.h"
#include "AdminTool/ActionCreators/ActionSiteSetup.h"
#include "AdminTool/ActionCreators/SettingsActionCreator.h"
#include "AdminTool/ActionCreators/SiteSubscriber.h"
#include "AdminTool/ActionCreators/SiteSubscriberInternal.h"
#include "AdminTool/Masthead/MastheadWriter.h"
#include "AdminTool/Masthead/MastheadWriterInternal.h"
#include "AdminTool/Propagation/DeploymentTestSupport.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Signing/SMIMESigning.h"
#include "Store/Action/Action.h"

namespace {

using deployment_test::DeploymentTest;
using deployment_test::kSiteKeyPassword;
using deployment_test::ReadText;
using deployment_test::WriteText;

class ActionCreatorsTest : public DeploymentTest {
protected:
    void SetUp() override {
        DeploymentTest::SetUp();
        credentials_ = std::make_unique<SimpleCredentialSet>(
            FileLocation(siteKeyFile_), FileLocation(siteCertificateFile_), FileLocation(siteCertificateFile_));
        PropagationSiteCollection sites;
        sites.AddSite(PropagationSite::MasterActionSite());
        context_ = std::make_unique<PropagationHelper>(status_, ConstData(kSiteKeyPassword), masthead_, AdminUser(),
                                                       *credentials_, Now(), sites, *connection_);
    }

    // `openssl smime -verify` of a signed text against the deployment's root;
    // the signed content comes back.
    std::string VerifyWithOpenSSL(const std::string& signedText) {
        const std::string in = pki_->Path("signed-" + std::to_string(++files_) + ".txt");
        const std::string out = in + ".out";
        WriteText(in, signedText);
        std::string output;
        // Objects' signatures carry the signer's certificate alone: its
        // authority is given beside the root.
        const std::string anchors = pki_->Path("root-and-authority.pem");
        WriteText(anchors, ReadText(pki_->Root().certificatePath) + ReadText(pki_->Authority().certificatePath));
        EXPECT_EQ(
            RunProgram({"openssl", "smime", "-verify", "-purpose", "any", "-in", in, "-CAfile", anchors, "-out", out},
                       output),
            0)
            << output;
        std::string content = ReadText(out);
        std::erase(content, '\r');
        return content;
    }

    // A content site's masthead signed with the site key, its name and gather
    // URL the given ones.
    std::string WriteContentMasthead(const std::string& name, const std::string& folder) {
        std::string document = MakeMastheadDocument(parameters_, {}, site_.certificate.Get());
        const auto replace = [&document](const std::string& from, const std::string& to) {
            const std::size_t at = document.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            document.replace(at, from.size(), to);
        };
        replace("X-Patchel-Site-Name: actionsite", "X-Patchel-Site-Name: " + name);
        replace("vngather.exe/actionsite", "vngather.exe/" + name);
        const std::string path = folder + "/" + name + ".epxm";
        const AutoX509Stack issuers = pki_->Stack({&pki_->Authority()});
        SMIMESigner signer;
        signer.certificate = site_.certificate.Get();
        signer.key = siteKey_.Get();
        signer.extraCertificates = &issuers;
        signer.digest = GetSigningDigest();
        SignLinesToFile(ConstData(document), FileLocation(path), signer, nullptr);
        return path;
    }

    SiteRecord SiteOf(const std::string& url) {
        SiteRecordMap sites;
        GetSites(*connection_, sites, false);
        for (const auto& entry : sites) {
            if (entry.second.SiteURL == url) return entry.second;
        }
        ADD_FAILURE() << "no site " << url;
        return SiteRecord();
    }

    DummyStatusUpdater status_;
    std::unique_ptr<SimpleCredentialSet> credentials_;
    std::unique_ptr<PropagationHelper> context_;
    int files_ = 0;
};

TEST(SettingsActionCreator, TitlesSettingValuesAndScriptLines) {
    const ZonedTime issued = ZonedTime::FromDateAndTime(Date{13, 12, 2026}, TimeOfDay{8, 0, 0}, 3600);
    SettingsActionCreator creator(issued);
    EXPECT_EQ(creator.GetTitle(), "Settings Action");
    creator.AddSetting(ClientSettingIdentifier("__Group___AdminBy_op1"), "{ x }");
    EXPECT_EQ(creator.GetTitle(), "Change '__Group___AdminBy_op1' Setting");
    creator.AddSetting(ClientSettingIdentifier("Color"), "dark {{blue}}");
    EXPECT_EQ(creator.GetTitle(), "Change Multiple Settings");
    creator.Finalize(issued);
    const DatabaseObject& object = creator.GetActionObject();
    const std::string script = object.GetFieldText("EmbeddedAction", 1);
    EXPECT_EQ(script,
              "setting \"__Group___AdminBy_op1\"=\"{ x }\" on \"Sun, 13 Dec 2026 07:00:00 +0000\" for client\n"
              "setting \"Color\"=\"dark %7bblue%7d\" on \"Sun, 13 Dec 2026 07:00:00 +0000\" for client")
        << script;
    const std::string relevance = object.GetFieldText("Relevance", 1);
    EXPECT_EQ(relevance.rfind("((not exists setting \"__Group___AdminBy_op1\" of client) OR ", 0), 0u) << relevance;
    EXPECT_NE(relevance.find("(value of it does not equal (( x ) as string))"), std::string::npos);
    EXPECT_NE(relevance.find(") OR ((not exists setting \"Color\" of client)"), std::string::npos);
    EXPECT_NE(relevance.find("((\"dark %7bblue%7d\") as string)"), std::string::npos);
    EXPECT_EQ(object.GetFieldText("TryCount"), "0");
    EXPECT_EQ(object.GetFieldText("RetryCount"), "10");
    EXPECT_EQ(object.GetFieldText("RetryDelay"), "15 minutes");
    EXPECT_EQ(object.GetFieldText("IsLockAction"), "Yes");

    SettingsActionCreator empty(issued);
    EXPECT_THROW(empty.Finalize(issued), NoMoreItemsException);
}

TEST(SettingsActionCreator, ManagementRights) {
    const ZonedTime issued = ZonedTime::FromDateAndTime(Date{13, 12, 2026}, TimeOfDay{8, 0, 0}, 0);
    SettingsActionCreator none(issued);
    SetManagementRights(none, "op1", {});
    EXPECT_EQ(none.GetTitle(), "Assign and Revoke Management Rights For op1");
    none.Finalize(issued);
    EXPECT_NE(none.GetActionObject().GetFieldText("EmbeddedAction", 1).find("\"=\"{ false }\" on "), std::string::npos);

    SettingsActionCreator rights(issued);
    SetManagementRights(rights, "Ann & Bo", {{"/a", "exists\r\nfile"}, {"/b", "x"}});
    rights.Finalize(issued);
    const DatabaseObject& object = rights.GetActionObject();
    const std::string script = object.GetFieldText("EmbeddedAction", 1);
    EXPECT_NE(script.find("setting \"__Group___AdminBy_Ann %26 Bo\"=\"{ (exists true whose (if true then (exists "
                          "file) else false)) OR (exists true whose (if true then (x) else false)) }\""),
              std::string::npos)
        << script;
    EXPECT_NE(script.find("\nadministrator delete \"Ann & Bo\" on \"Sun, 13 Dec 2026 08:00:00 +0000\"\ncontinue if "
                          "{ value of setting \"__Group___AdminBy_Ann %26 Bo\" of client = \"True\" }\nadministrator "
                          "add \"Ann & Bo\" on \"Sun, 13 Dec 2026 08:00:00 +0000\"\n"),
              std::string::npos);
    EXPECT_EQ(object.GetFieldText("ManagementRightsRelevance", 1), "exists\r\nfile");
    EXPECT_EQ(object.GetFieldText("ManagementRightsPaths", 2), "/b");
    EXPECT_EQ(object.GetFieldText("ManagementRightsUser"), "Ann & Bo");
    const Action action(object);
    EXPECT_EQ(action.GetKind(), ActionKind::ManagementRights);
    EXPECT_EQ(action.GetTargetingFields().GetTargetRelevance(), "true");
}

TEST(BaseActionCreator, SettingsFields) {
    const ZonedTime issued = ZonedTime::FromDateAndTime(Date{1, 1, 2026}, TimeOfDay{0, 0, 0}, 0);
    SingleActionCreator creator;
    ActionSettings settings(issued);
    settings.SetHasWhose(true);
    settings.SetWhoseProperty("OS");
    settings.SetWhoseRelation("matches");
    settings.SetWhoseValue("Win \"10\"");
    settings.SetReapply(false);
    settings.SetHasRetry(true);
    settings.SetRetryWaitBehavior(RetryWaitBehavior::WaitForInterval);
    settings.SetRetryWaitInterval(6);
    settings.SetHasDayOfWeekConstraint(true);
    settings.SetDayOfWeekConstraint({3, 1});
    settings.SetHasStartTime(true);
    settings.SetStartDateTime(issued.PlusSeconds(90));
    creator.SetSettings(settings);
    creator.SetWhosePropertyRelevance("name of\noperating system");
    creator.SetTitle("Patch");
    TypedActionScript pre;
    pre.mimeType = "application/x-other";
    pre.text = "before";
    creator.SetPreActionScript(pre);
    creator.SetActionScript(TypedActionScript{"application/x-Patchel-Windows-Shell", "run x"});
    creator.SetParameter("a b", "c=d");
    creator.Finalize(issued);
    const DatabaseObject& object = creator.GetActionObject();
    EXPECT_EQ(object.GetFieldText("Relevance", 1), "true");
    EXPECT_EQ(object.GetFieldText("WhoseRelation"), "matches");
    EXPECT_EQ(object.GetFieldText("WhoseValue"), "Win \"10\"");
    EXPECT_EQ(object.GetFieldText("WhoseRelevance"),
              "(((name of operating system) as string) as lowercase) equals ((\"Win %2210%22\") as lowercase)");
    EXPECT_EQ(object.GetFieldText("TryCount"), "1");
    EXPECT_EQ(object.GetFieldText("RetryDelay"), "15 minutes");
    EXPECT_EQ(object.GetFieldText("DaysOfWeek"), "Mon|Wed|");
    EXPECT_EQ(object.GetFieldText("StartTime"), "1767225690");
    EXPECT_EQ(object.GetFieldText("EmbeddedAction", 1), "before\r\n\r\nrun x");
    EXPECT_EQ(object.GetFieldText("ActionParameter", 1), "\"a%20b\"=\"c%3dd\"");
    EXPECT_EQ(object.GetFieldText("CreationVNTVersion"), "7.0.9.110");

    SingleActionCreator numeric;
    settings.SetWhoseRelation("<");
    numeric.SetSettings(settings);
    numeric.SetWhosePropertyRelevance("x");
    numeric.Finalize(issued);
    EXPECT_EQ(numeric.GetActionObject().GetFieldText("WhoseRelevance"),
              "numeric value of ((x) as string) < numeric value of \"Win %2210%22\"");
    settings.SetReapply(true);
    settings.SetHasReapplyLimit(false);
    SingleActionCreator forever;
    forever.SetSettings(settings);
    forever.Finalize(issued);
    EXPECT_EQ(forever.GetActionObject().GetFieldText("TryCount"), "0");
}

TEST_F(ActionCreatorsTest, AManagementRightsActionIsStoredSignedAndWithdrawn) {
    SettingsActionCreator creator(Now());
    SetManagementRights(creator, "jane", {{"/lab", "exists file \"lab\""}});
    const auto id = static_cast<std::uint32_t>(creator.Do(*context_));
    ASSERT_GT(id, 1u);
    const DatabaseObject stored = LoadObject(*connection_, kActionSiteName, id, false);
    EXPECT_EQ(stored.Name, "Assign and Revoke Management Rights For jane");
    EXPECT_EQ(stored.GetFieldText("Issuer"), "admin");
    EXPECT_EQ(stored.GetFieldText("IsOperatorSite"), "");
    EXPECT_EQ(stored.GetFieldText("SourceSiteURL"), masthead_.GetGatherURL());

    // The stored signature is the site's over the action's document.
    const std::string content = VerifyWithOpenSSL(stored.GetFieldText("SMIME"));
    EXPECT_NE(content.find("Subject: Assign and Revoke Management Rights For jane"), std::string::npos) << content;
    EXPECT_NE(content.find("X-Patchel-ID: " + std::to_string(id)), std::string::npos);
    EXPECT_NE(content.find("administrator add \"jane\""), std::string::npos);
    EXPECT_EQ(content.find("Status of Action"), std::string::npos);

    // No root server answers the cancelled mirror: the withdrawal stands.
    EXPECT_ANY_THROW(creator.Undo(*context_));
    EXPECT_EQ(LoadObject(*connection_, kActionSiteName, id, false).ParentID, 1);
    EXPECT_NO_THROW(creator.Undo(*context_)) << "an action already withdrawn is left alone";
}

TEST_F(ActionCreatorsTest, TheManagementRightsTaskIssuesTheRightsAction) {
    ManagementRightsPropagationTask task(Now(), "jane", {{"/lab", "true"}}, {});
    const ActionID id = task.Do(*context_);
    const SingleAction action(LoadObject(*connection_, kActionSiteName, id, false));
    EXPECT_EQ(action.GetKind(), ActionKind::ManagementRights);
    EXPECT_EQ(action.GetManagementRightsUser(), "jane");
    EXPECT_EQ(action.GetManagementRights().at("/lab"), "true");
}

TEST_F(ActionCreatorsTest, RetrievedPropertyIsSignedOverItsFields) {
    RetrievedPropertyContent property("Uptime", "uptime of operating system", 2);
    const auto id = static_cast<std::uint32_t>(RetrievedPropertyCreator(property).Do(*context_));
    const DatabaseObject stored = LoadObject(*connection_, kActionSiteName, id, false);
    EXPECT_EQ(stored.ContentType, kContentTypeQuestion);
    EXPECT_EQ(stored.GetFieldText("Question"), "uptime of operating system");
    const std::string content = VerifyWithOpenSSL(stored.GetFieldText("SMIME"));
    EXPECT_EQ(content.rfind("x-vnt-textfields-sha1-hash: ", 0), 0u) << content;
    EXPECT_EQ(status_.GetStatusText(), "Creating property 'Uptime'...");
}

TEST_F(ActionCreatorsTest, SubscriptionsAreRecordedWithSignedActions) {
    EXPECT_EQ(SubscribeActionID(0x12345678u), SubscribeActionID(0xAB345678u));
    EXPECT_EQ(SubscribeActionID(0x12345678u), 0x7F345678u);
    EXPECT_EQ(UnsubscribeActionID(0x12345678u), 0x7E345678u);

    MastheadTrustAnchors::GetInstance().AddAnchor(MastheadKindEnterprise, pki_->Root().certificate.Get());
    const FileLocation file(WriteContentMasthead("support", pki_->GetFolder()));
    MastheadItem site;
    site.Load(file, MastheadKindEnterprise);

    // No group: the site clause joined with "true" and no unsubscribe action.
    // The root server of the deployment does not answer: no failure.
    ASSERT_TRUE(SiteSubscriber(site, file, SubscriptionGroup(), true).Do(*context_));
    SiteRecord record = SiteOf(site.GetGatherURL());
    EXPECT_EQ(record.UndecoratedName, "support");
    EXPECT_EQ(record.Masthead, ReadText(file.GetSystemPath()));
    EXPECT_EQ(record.UnsubscribeSMIME, "");
    const std::string digest = ComputeHash(ConstData(ReadText(file.GetSystemPath())), GetSHA1Digest()).ToHex();
    std::string content = VerifyWithOpenSSL(record.SubscribeSMIME);
    EXPECT_NE(content.find("Subject: Subscribe to Site " + site.GetGatherURL()), std::string::npos) << content;
    EXPECT_NE(content.find("X-Relevant-When: (not exists site \"" + site.GetGatherURL() + "\")\n"), std::string::npos)
        << content;
    EXPECT_NE(content.find("continue if {sha1 of file \"support.epxm\" of client folder of site \"" +
                           masthead_.GetGatherURL() + "\" = \"" + digest + "\"}\nsubscribe support.epxm\n"),
              std::string::npos)
        << content;
    EXPECT_NE(content.find("X-Patchel-ID: " + std::to_string(SubscribeActionID(site.GetSiteID()))), std::string::npos);

    SubscriptionGroup group;
    group.relevance = "exists file \"lab\"";
    ASSERT_TRUE(SiteSubscriber(site, file, group, false).Do(*context_));
    record = SiteOf(site.GetGatherURL());
    content = VerifyWithOpenSSL(record.UnsubscribeSMIME);
    EXPECT_NE(content.find("X-Relevant-When: (exists site \"" + site.GetGatherURL() +
                           "\") AND (not (exists file \"lab\"))\n"),
              std::string::npos)
        << content;
    EXPECT_NE(record.SubscriptionGroup.find("SearchFilter"), std::string::npos);
}

}  // namespace
