/*
 * Runs the action refresh against a real test database with signatures from a PKI made for the
 * suite. The fixture stores a signed deployment masthead and adds actions signed by an
 * administrator or an operator. Each test then refreshes a store and looks at its IDs and
 * signature flags. One test follows additions, damage, an open transaction and a deletion through
 * successive refreshes; the other sends a store through its cache file form and back.
 */
#include "Store/Action/ActionRefresh.h"

#include <gtest/gtest.h>

#include "Database/Interface/ODBCTransaction.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ActionFlags.h"
#include "Database/Queries/Objects/ActionFlagsInternal.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/XML/SimpleXMLParserPL.h"
#include "Sharewell/XML/XMLWriter.h"
#include "Store/Action/ActionStoreSection.h"
#include "Store/Task/ThreadedTaskManager.h"

namespace {

const char kDeploymentURL[] = "http://server:52311/cgi-bin/vngather.exe/actionsite";

// The action store refreshed from a database with the server schema whose
// admin field "Masthead" holds the deployment's masthead; actions are
// written as the console writes them, signed by an administrator or by an
// operator (whom the action site does not let sign actions).
class ActionRefreshTest : public QueryDatabaseTest {
protected:
    // The PKI, masthead and identities are made once and shared by the tests, which only read
    // them. The root becomes a trust anchor for action site mastheads, and the 7 and "jane" in the
    // masthead's operator entry match the values given to MakeOperator for jane_.
    static void SetUpTestSuite() {
        pki_ = new CommandLinePKI("Actions", kDeploymentURL);
        MastheadTrustAnchors::GetInstance().AddAnchor(MastheadKindActionSite, pki_->Root().certificate.Get());
        masthead_ = new std::string(pki_->MakeMastheadText(
            kDeploymentURL, {":seq=7:cn=Jane:type=Operator:dbname=jane:actions=Enable:dbis=false:"}));
        admin_ = new CommandLinePKI::Identity(pki_->MakeOperator("Admin", "Administrator", 1, "admin"));
        jane_ = new CommandLinePKI::Identity(pki_->MakeOperator("Jane", "Operator", 7, "jane"));
    }
    static void TearDownTestSuite() {
        delete jane_;
        delete admin_;
        delete masthead_;
        delete pki_;
    }

    // The refresh reads the masthead from this admin field each time, so it has to be in place
    // before a test calls Refresh.
    void SetUp() override {
        QueryDatabaseTest::SetUp();
        SetAdminField(*connection_, "Masthead", *masthead_);
    }

    void AddAction(std::uint32_t id, const CommandLinePKI::Identity& signer) {
        AddSignedAction(id, pki_->Sign("Action content\r\n", signer));
    }
    // Takes the signed text separately from the signer so that a test can store a text altered
    // after signing. Content type 7 makes the object a single action, not a group.
    void AddSignedAction(std::uint32_t id, const std::string& smime) {
        DatabaseObject action(
            CPropertiesRow(kActionSiteName, id, false, ManyVersion(), 0, ZonedTime(), "", 7, "Action"));
        action.SetFieldText("Relevance", "true");
        action.SetFieldText("SMIME", ConstData(smime));
        CreateObject(*connection_, action);
    }
    // The expectations after each call rely on the completion, not just the database part, having
    // run by the time this returns.
    void Refresh(ActionStore& store) { RunTaskSynchronously(store.CreateRefreshTask(*connection_)); }

    static CommandLinePKI* pki_;
    static std::string* masthead_;
    static CommandLinePKI::Identity* admin_;
    static CommandLinePKI::Identity* jane_;
};

CommandLinePKI* ActionRefreshTest::pki_ = nullptr;
std::string* ActionRefreshTest::masthead_ = nullptr;
CommandLinePKI::Identity* ActionRefreshTest::admin_ = nullptr;
CommandLinePKI::Identity* ActionRefreshTest::jane_ = nullptr;

TEST_F(ActionRefreshTest, LoadsChecksSignaturesAndFollowsChangesAndDeletions) {
    AddAction(10, *admin_);
    AddAction(11, *jane_);
    ActionStore store{ActionStoreContext()};
    std::vector<std::pair<ActionIDSet, ActionIDSet>> changes;
    // Connected before the first refresh so that every change signal of the test is recorded.
    store.GetActionsChangedSignal().connect([&](const ActionIDSet& added, const ActionIDSet& deleted) {
        changes.push_back({added, deleted});
    });

    Refresh(store);
    EXPECT_EQ(store.GetAllActionIDs(), (ActionIDSet{10, 11}));
    EXPECT_TRUE(store.GetAction(10).IsSignatureVerified());
    EXPECT_FALSE(store.GetAction(11).IsSignatureVerified()) << "an operator may not sign for the action site";
    const std::uint64_t first = store.GetSequenceNumber();
    // 0 is the number that the completion takes to mean a store not yet refreshed, so a real
    // refresh must move past it.
    EXPECT_GT(first, 0U);

    // A damaged signature marks its action and ends nothing.
    std::string damaged = pki_->Sign("Action content\r\n", *admin_);
    // "Action" and "Forged" both have six letters, so only the content differs and the length of
    // the text stays the same. The signature still belongs to the old content.
    damaged.replace(damaged.find("Action content"), 6, "Forged");
    AddSignedAction(13, damaged);
    Refresh(store);
    ASSERT_TRUE(store.HasAction(13));
    EXPECT_FALSE(store.GetAction(13).IsSignatureVerified());

    // A writer that stays open through a refresh is read after it commits.
    std::unique_ptr<DatabaseConnection> writer = Connect();
    // The second connection holds its transaction open across the next refresh, so action 12
    // exists but is not yet committed when the changes are read.
    auto transaction = std::make_unique<ODBCTransaction>(writer->GetODBCHandle());
    DatabaseObject slow(CPropertiesRow(kActionSiteName, 12, false, ManyVersion(), 0, ZonedTime(), "", 7, "Slow"));
    slow.SetFieldText("SMIME", ConstData(pki_->Sign("Action content\r\n", *admin_)));
    CreateObject(*writer, slow);
    DeleteActionFlags(*connection_, 11);
    // This refresh may not advance the sequence number past the row that the writer still holds.
    // If it did, the refresh after the commit would start beyond action 12 and never read it.
    Refresh(store);
    EXPECT_FALSE(store.HasAction(12)) << "not committed yet";
    transaction->Commit();
    transaction.reset();
    Refresh(store);
    EXPECT_TRUE(store.HasAction(12));
    EXPECT_TRUE(store.GetAction(12).IsSignatureVerified());
    EXPECT_FALSE(store.HasAction(11));
    EXPECT_EQ(store.GetAllActionIDs(), (ActionIDSet{10, 12, 13}));
    bool sawDeletion = false;
    // Searches all recorded signals, since the test does not fix which of the last two refreshes
    // reports that 11 is gone.
    for (const auto& [added, deleted] : changes) sawDeletion = sawDeletion || deleted.count(11) != 0;
    EXPECT_TRUE(sawDeletion);
}

TEST_F(ActionRefreshTest, AVerifiedFlagFromTheCacheFileIsCheckedAgain) {
    AddAction(10, *admin_);
    AddAction(11, *jane_);
    ActionStore store{ActionStoreContext()};
    Refresh(store);

    std::string section;
    StringReceiver receiver(section);
    XMLWriter writer(receiver, 2);
    RecordingStatusUpdater status;
    WriteActionStore(store, writer, status);
    writer.Finish();
    // Someone with access to the file marks the forged action verified.
    const std::string forged = "<svf>false</svf>";
    // Action 10 was verified and 11 was not, so the only false flag in the section, and thus the
    // first one found, is that of 11.
    ASSERT_NE(section.find(forged), std::string::npos) << section;
    section.replace(section.find(forged), forged.size(), "<svf>true</svf>");

    ActionStore loaded{ActionStoreContext()};
    ActionStoreXMLHandler handler(loaded, status);
    SimpleXMLParserPL(handler).Parse(section);
    ASSERT_TRUE(loaded.HasAction(11));
    // Both IDs wait for a check, whatever flag the file gave them: 10 with its true one as well as
    // 11 with the altered one.
    EXPECT_EQ(loaded.GetUnverifiedActionIDs(), (ActionIDSet{10, 11}));
    // The signed content ends in a carriage return and line feed, and XML parsers turn a literal
    // pair into a single line feed. Losing the carriage return would change the signed text and
    // make the genuine signature of 10 fail below.
    EXPECT_EQ(loaded.GetAction(11).GetSMIMEFields().GetSignedText(),
              store.GetAction(11).GetSMIMEFields().GetSignedText())
        << "carriage returns survive the file";

    // CreateRefreshTask passes 10 and 11 on as recheck records. Their flags are set anew from the
    // signatures, and the merge empties the unverified set.
    Refresh(loaded);
    EXPECT_FALSE(loaded.GetAction(11).IsSignatureVerified());
    EXPECT_TRUE(loaded.GetAction(10).IsSignatureVerified());
    EXPECT_TRUE(loaded.GetUnverifiedActionIDs().empty());
}

}  // namespace
