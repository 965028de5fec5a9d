/*
 * Runs the resigner against a test deployment with a real database connection and checks both
 * halves: the lists after the examination, and the stored objects and sites after ResignAll. Each
 * test adds content signed by the administrator or by the operator Jane, examines it under a
 * policy, applies the result and reads the database back. Examining a second time is how the tests
 * show that the new signatures verify or name the new signer.
 */
#include "AdminTool/Resigning/ObjectResigner.h"

#include <gtest/gtest.h>

#include "AdminTool/Propagation/DeploymentTestSupport.h"
#include "Database/Queries/Sites/Certificates.h"
#include "Database/Queries/Sites/SiteWrites.h"
#include "Sharewell/Signing/SMIMESigning.h"
#include "Sharewell/Signing/SigningErrors.h"

namespace {

using deployment_test::DeploymentTest;
using deployment_test::KeyOf;
using deployment_test::ReadText;

class ObjectResignerTest : public DeploymentTest {
protected:
    // Loads with the Patchel flag false, so the expected keys in the tests carry false as well.
    std::vector<DatabaseObject> Objects(const std::vector<std::uint32_t>& ids) {
        std::vector<DatabaseObject> objects;
        for (const std::uint32_t id : ids) objects.push_back(LoadObject(*connection_, kActionSiteName, id, false));
        return objects;
    }

    // Reads the objects and the certificates from the database on every call, so a second call
    // sees what ResignAll stored. The sites come from the member instead and change only when a
    // test assigns it. The custom site map is left empty.
    ObjectResigner Examine(ObjectResigningPolicy& policy, const std::vector<std::uint32_t>& ids) {
        CertificateStoreCollection certificates;
        GetCertificateStoreCollection(*connection_, certificates);
        // The object list is a temporary. That works because the resigner copies keys and texts
        // and keeps no reference to the objects.
        return ObjectResigner(policy, Objects(ids), sites_, masthead_, certificates, {});
    }

    // Breaks an object's signature: its signed text changed after signing.
    void Alter(std::uint32_t id) {
        DatabaseObject object = LoadObject(*connection_, kActionSiteName, id, false);
        std::string text = object.GetFieldText("SMIME");
        // Both phrases have 13 characters, so the text keeps its length and only the covered
        // content changes. An object without "action script" would make find return npos and
        // replace throw std::out_of_range.
        text.replace(text.find("action script"), 13, "altered thing");
        object.SetFieldText("SMIME", ConstData(text));
        CheckInObject(*connection_, object);
    }

    // A deletion by the resigner is a move: the object can still be loaded from the action site,
    // and its parent tells where it is.
    bool InTrash(std::uint32_t id) {
        return LoadObject(*connection_, kActionSiteName, id, false).ParentID ==
               static_cast<std::int32_t>(kTrashObjectID);
    }

    using Key = ObjectResigner::ObjectKey;
    // Empty unless a test fills it, so the tests about objects examine no site actions.
    SiteRecordMap sites_;
};

TEST_F(ObjectResignerTest, InvalidSignaturesAreMadeAgain) {
    AddAction(40, "Restart", admin_);
    AddAction(43, "Changed", admin_);
    Alter(43);
    // Remembered to show later that a kept object is not checked in again, which would give it a
    // new version.
    const ManyVersion untouched = LoadObject(*connection_, kActionSiteName, 40, false).Version;

    ResignAllInvalidSignatures invalid;
    ObjectResigner resigner = Examine(invalid, {40, 43});
    // An ASSERT, because the next lines read element 0 and must not run on an empty list.
    ASSERT_EQ(resigner.GetResignList().size(), 1u);
    EXPECT_EQ(resigner.GetResignList()[0].first, Key(43, false));
    EXPECT_NE(resigner.GetResignList()[0].second.find("altered thing\r\n"), std::string::npos)
        << "the content as it stands, in CR LF lines";
    EXPECT_TRUE(resigner.GetDeleteList().empty());

    const AutoEVPKey key = KeyOf(admin_);
    EXPECT_TRUE(
        resigner.ResignAll(admin_.certificate.Get(), key.Get(), site_.certificate.Get(), masthead_, *connection_));
    EXPECT_EQ(LoadObject(*connection_, kActionSiteName, 40, false).Version, untouched);
    EXPECT_NE(LoadObject(*connection_, kActionSiteName, 43, false).GetFieldText("SMIME").find("altered thing"),
              std::string::npos);
    EXPECT_TRUE(Examine(invalid, {40, 43}).GetResignList().empty()) << "everything verifies now";
}

TEST_F(ObjectResignerTest, ARemovedUsersContent) {
    AddAction(40, "Restart", admin_);
    AddAction(42, "Jane's own", jane_, "jane");

    // An operator's own content goes; nobody else's is touched.
    ResignAllUserContent janes(jane_.certificate.Get());
    ObjectResigner operatorRemoval = Examine(janes, {40, 42});
    // Object 40 carries the administrator's signature. It does not match Jane's certificate, so
    // the policy keeps it.
    EXPECT_TRUE(operatorRemoval.GetResignList().empty());
    EXPECT_EQ(operatorRemoval.GetDeleteList(), std::vector<Key>{Key(42, false)});
    const AutoEVPKey adminKey = KeyOf(admin_);
    operatorRemoval.ResignAll(admin_.certificate.Get(), adminKey.Get(), site_.certificate.Get(), masthead_,
                              *connection_);
    EXPECT_TRUE(InTrash(42));
    EXPECT_FALSE(InTrash(40));

    // An administrator's content is signed again, never deleted.
    ResignAllUserContent anns(admin_.certificate.Get());
    // The first removal left object 40 alone, so it still has the administrator's signature and
    // can serve here. This half checks the lists only and changes nothing.
    ObjectResigner administratorRemoval = Examine(anns, {40});
    EXPECT_TRUE(administratorRemoval.GetDeleteList().empty());
    ASSERT_EQ(administratorRemoval.GetResignList().size(), 1u);
    EXPECT_EQ(administratorRemoval.GetResignList()[0].first, Key(40, false));
}

// Deletes one object and signs another again.
class DeleteAndResign : public ObjectResigningPolicy {
public:
    ResigningDecision ClassifyObject(const DatabaseObject& object, const SignatureVerificationResult&) override {
        // Decides by ID and ignores the signature. Both objects are validly signed, so the
        // invalid-signature policy would leave the two lists empty.
        return object.ID == 42 ? ResigningDecision::Delete : ResigningDecision::Resign;
    }
    ResigningDecision ClassifySiteSubscription(const SiteRecord&, const SignatureVerificationResult&) override {
        return ResigningDecision::Keep;
    }
};

TEST_F(ObjectResignerTest, AFailureLeavesNothingHalfDone) {
    AddAction(40, "Restart", admin_);
    AddAction(42, "Jane's own", jane_, "jane");
    const ManyVersion before = LoadObject(*connection_, kActionSiteName, 40, false).Version;
    DeleteAndResign policy;
    ObjectResigner resigner = Examine(policy, {40, 42});
    // Signing fails after the deletion was made: a key that is not the signer's.
    const AutoEVPKey wrongKey = KeyOf(jane_);
    // The test depends on ResignAll deleting before it signs. By the time the wrong key is noticed
    // for object 40, object 42 has been moved inside the open transaction. With the order
    // reversed, the checks below would pass without showing any rollback.
    EXPECT_THROW(
        resigner.ResignAll(admin_.certificate.Get(), wrongKey.Get(), site_.certificate.Get(), masthead_, *connection_),
        CertificateDoesNotMatchPrivateKey);
    EXPECT_FALSE(InTrash(42)) << "the deletion was rolled back";
    EXPECT_EQ(LoadObject(*connection_, kActionSiteName, 40, false).Version, before);

    const AutoEVPKey key = KeyOf(admin_);
    // Runs the same resigner again with the right key: its lists have survived the failed attempt,
    // and both changes now take place.
    EXPECT_TRUE(
        resigner.ResignAll(admin_.certificate.Get(), key.Get(), site_.certificate.Get(), masthead_, *connection_));
    EXPECT_TRUE(InTrash(42));
    EXPECT_NE(LoadObject(*connection_, kActionSiteName, 40, false).Version, before);
}

TEST_F(ObjectResignerTest, SiteActionsOfARemovedOperator) {
    // Jane signed the actions of two sites; the second was unsubscribed since.
    const AutoEVPKey janeKey = KeyOf(jane_);
    // Goes into Jane's signatures as extra certificates. The signer holds only its address, so it
    // must exist for as long as the signer is used.
    const AutoX509Stack chain = pki_->Stack({&site_, &pki_->Authority()});
    SMIMESigner jane;
    jane.certificate = jane_.certificate.Get();
    jane.key = janeKey.Get();
    jane.extraCertificates = &chain;
    const std::string masthead = ReadText(mastheadFile_);
    // Site 101 gets an empty subscription and a signed unsubscription, site 102 gets both.
    // Together they cover the empty action and the deleted site.
    SubscribeSite(*connection_, 101, "http://sites.example/one", "One", masthead, "",
                  SignTextSMIME("unsubscribe one\n", jane, "actionsite"), "");
    const std::string unsubscribeTwo = SignTextSMIME("unsubscribe two\n", jane, "actionsite");
    SubscribeSite(*connection_, 102, "http://sites.example/two", "Two", masthead,
                  SignTextSMIME("subscribe two\n", jane, "actionsite"), unsubscribeTwo, "");
    UnsubscribeSite(*connection_, "http://sites.example/two", unsubscribeTwo);
    // Deleted sites are asked for as well; otherwise site 102 would be missing from the
    // examination.
    GetSites(*connection_, sites_, true);

    ResignAllUserContent janes(jane_.certificate.Get());
    ObjectResigner resigner = Examine(janes, {});
    ASSERT_EQ(resigner.GetSiteResignList().size(), 2u) << "the action site's own subscription has no action";
    EXPECT_EQ(resigner.GetSiteResignList()[0].subscription, "");
    // The action was signed with a bare "\n"; the examination delivers it with "\r\n".
    EXPECT_EQ(resigner.GetSiteResignList()[0].unsubscription, "unsubscribe one\r\n");
    const AutoEVPKey key = KeyOf(admin_);
    resigner.ResignAll(admin_.certificate.Get(), key.Get(), site_.certificate.Get(), masthead_, *connection_);

    SiteRecordMap after;
    GetSites(*connection_, after, true);
    EXPECT_EQ(after[101].SubscribeSMIME, "") << "an empty action stays empty";
    EXPECT_FALSE(after[101].IsDeleted);
    EXPECT_TRUE(after[102].IsDeleted) << "a deleted site stays deleted";
    // Needed because Examine takes the sites from this member: with the old records it would find
    // Jane's signatures again.
    sites_ = after;
    EXPECT_TRUE(Examine(janes, {}).GetSiteResignList().empty()) << "nothing of Jane's is left";
    ResignAllUserContent anns(admin_.certificate.Get());
    // The same two sites are now found under the administrator's certificate, which shows that the
    // signer was replaced and the actions were not simply dropped.
    EXPECT_EQ(Examine(anns, {}).GetSiteResignList().size(), 2u) << "the administrator signed them";
    ResignAllInvalidSignatures invalid;
    EXPECT_TRUE(Examine(invalid, {}).GetSiteResignList().empty()) << "and they verify";
}

}  // namespace
