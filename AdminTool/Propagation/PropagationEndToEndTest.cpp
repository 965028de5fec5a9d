// A deployment in the private PostgreSQL propagated to a root server that
// runs in the test on a loopback port: what the server then serves is what
// the database holds, and a revocation made by the tool travels with it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "AdminTool/Propagation/DeploymentTestSupport.h"
#include "AdminTool/Propagation/PropagationDriver.h"
#include "AdminTool/Propagation/PublishingRootServer.h"
#include "Database/Queries/Objects/SiteFiles.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/SignaturePolicy.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/OpenSSL/VerifySignedText.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/Signing/RevocationLists.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"
#include "Sharewell/Trust/STDFileList.h"
#include "Windows/RevocationStore/CRLSetEncoding.h"

namespace {

using deployment_test::DeploymentTest;
using deployment_test::kSiteKeyPassword;
using deployment_test::PublishingRootServer;
using deployment_test::ReadText;
using deployment_test::WriteText;

// A run that writes nothing: it propagates what the database holds.
class PropagateOnly : public PropagationTask<bool> {
public:
    bool Do(PropagationHelper&) override { return true; }
};

class PropagationEndToEndTest : public DeploymentTest {
protected:
    // The masthead names the root server's port.
    PropagationEndToEndTest() { parameters_.serverPort = server_.Port(); }

    void SetUp() override {
        DeploymentTest::SetUp();
        server_.Publish(mastheadFile_, pki_->Root().certificate.Get());
    }

    bool Propagate(const MastheadOperator& user) {
        PropagateOnly task;
        return RunPropagationTask(*connection_, FileLocation(siteKeyFile_), ConstData(kSiteKeyPassword), task, user);
    }

    std::string Served(std::uint32_t version, const std::string& name) const {
        return ReadText(server_.Served(version, name));
    }

    // The content of the newest version of a file object of the action site.
    std::string SiteFileContent(const std::string& name) {
        const std::optional<DatabaseObject> object = FindSiteFile(*connection_, kActionSiteName, name);
        if (!object) return "";
        const TemporaryFile file;
        WriteBlobFieldToFile(*connection_, *object, file.GetLocation());
        return ReadText(file.GetLocation().GetSystemPath());
    }

    // Verifies a signed text against the deployment's root alone.
    void Verify(const std::string& text) {
        PKCS7SignaturePolicy policy;
        policy.AddTrustedCertificate(pki_->Root().certificate.Get());
        SignedContentVerifier verifier;
        VerifySignedText(ConstData(text), GetNullLineReceiver(), verifier, policy);
    }

    // Builds a signer's chain up to the deployment's root (objects' signatures
    // carry no certificates) with revocation checked against the store.
    void CheckSigner(const CommandLinePKI::Identity& signer, const CRLStore& lists) {
        PKCS7SignaturePolicy policy;
        policy.AddTrustedCertificate(pki_->Root().certificate.Get());
        policy.SetRevocationStore(lists);
        policy.BuildSignerChain(signer.certificate.Get(), pki_->Stack({&site_, &pki_->Authority()}));
    }

    PublishingRootServer server_;
};

TEST_F(PropagationEndToEndTest, TheServedVersionIsWhatTheDatabaseHolds) {
    AddAction(40, "Restart", admin_);
    AddProperty(41, "Uptime", admin_);
    const TemporaryFile relays;
    WriteText(relays.GetLocation().GetSystemPath(), "relay list\n");
    CreateSiteFile(*connection_, kActionSiteName, "Relays.dat", relays.GetLocation());

    ASSERT_TRUE(Propagate(AdminUser()));
    EXPECT_EQ(Served(1, "Action 40.pxf"), LoadObject(*connection_, kActionSiteName, 40, false).GetFieldText("SMIME"));
    EXPECT_EQ(Served(1, "Question 41.pxf"), LoadObject(*connection_, kActionSiteName, 41, false).GetFieldText("SMIME"));
    EXPECT_EQ(Served(1, "Relays.dat"), "relay list\n");
    EXPECT_EQ(Served(1, "ActionSite.apxm"), ReadText(mastheadFile_));

    // The served list is signed by the site and verifies from the root alone.
    const std::string list = Served(1, "__sdirlist");
    EXPECT_NO_THROW(Verify(list));
    STDFileList listing;
    ReadSiteFileList(FileLocation(server_.Served(1, "__sdirlistc")), listing);
    EXPECT_EQ(listing.GetVersion(), 1u);
    EXPECT_NE(listing.FindEntry(ConstData("Action 40.pxf")), nullptr);

    // A change in the database becomes the next served version.
    AddAction(42, "Shutdown", admin_);
    ASSERT_TRUE(Propagate(AdminUser()));
    EXPECT_EQ(Served(2, "Action 42.pxf"), LoadObject(*connection_, kActionSiteName, 42, false).GetFieldText("SMIME"));
    EXPECT_EQ(Served(2, "Action 40.pxf"), Served(1, "Action 40.pxf"));
}

TEST_F(PropagationEndToEndTest, ARevokedOperatorIsRefusedOnceTheListIsPropagated) {
    AddAction(43, "Jane's", jane_, "jane");
    EXPECT_NO_THROW(CheckSigner(jane_, CRLStore())) << "not revoked yet";

    // The tool revokes Jane's certificate with the site key; the next run
    // writes the lists into the action site's revocation files.
    RevokeCertificate(7, site_.certificate.Get(), siteKey_.Get(), CRLStore::GetInstance());
    ASSERT_TRUE(Propagate(AdminUser()));
    const std::string lists = SiteFileContent("actionsiteRevocations.crl");
    ASSERT_FALSE(lists.empty());
    const AutoX509CRLStack read = ReadX509CRLStack(ConstData(lists));
    CRLStore propagated;
    propagated.AddCRLs(read.Get(), pki_->Stack({&site_}));
    EXPECT_THROW(CheckSigner(jane_, propagated), CertificateRevoked) << "Jane is revoked";
    EXPECT_NO_THROW(CheckSigner(admin_, propagated)) << "the administrator is not";

    // The signed message carries the same lists and verifies with openssl.
    const std::string message = SiteFileContent("actionsiteRevocations.dat");
    const std::string messageFile = pki_->Path("revocations.dat");
    WriteText(messageFile, message);
    std::string output;
    EXPECT_EQ(RunProgram({"openssl", "smime", "-verify", "-purpose", "any", "-in", messageFile, "-CAfile",
                          pki_->Root().certificatePath, "-out", pki_->Path("revocations.txt")},
                         output),
              0)
        << output;
    EXPECT_EQ(ReadText(pki_->Path("revocations.txt")), "VNT Revocation Information.");

    // A run without a change leaves both files as they are.
    const ManyVersion before = FindSiteFile(*connection_, kActionSiteName, "actionsiteRevocations.dat")->Version;
    ASSERT_TRUE(Propagate(AdminUser()));
    EXPECT_EQ(FindSiteFile(*connection_, kActionSiteName, "actionsiteRevocations.dat")->Version, before);
}

}  // namespace

TEST_F(PropagationEndToEndTest, AStopAskedForEndsTheRunBeforeAnyVersionIsCommitted) {
    test_support::RecordingStatusUpdater status;
    status.RequestAbort();
    PropagateOnly task;
    EXPECT_THROW(RunPropagationTask(*connection_, FileLocation(siteKeyFile_), ConstData(kSiteKeyPassword), task,
                                    AdminUser(), status),
                 UserCancelled);
    EXPECT_FALSE(std::filesystem::exists(server_.Served(1, "ActionSite.apxm")));
    // Without the stop the same run goes through, reporting as it goes.
    status.ClearAbort();
    EXPECT_TRUE(RunPropagationTask(*connection_, FileLocation(siteKeyFile_), ConstData(kSiteKeyPassword), task,
                                   AdminUser(), status));
    EXPECT_EQ(Served(1, "ActionSite.apxm"), ReadText(mastheadFile_));
    EXPECT_FALSE(status.Statuses().empty());
}
