/*
 * Signs sample actions with certificate hierarchies made for the tests and checks which are
 * accepted and which exception refuses the rest. One hierarchy stands for the deployment, the
 * other for the external site being subscribed. Most cases vary either the signer or the subject
 * and keep the other correct, so that the expected exception can have only one cause.
 */
#include "Database/Propagation/SubscriptionVerification.h"

#include <gtest/gtest.h>

#include <string>

#include "Database/Propagation/SubscriptionVerificationInternal.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/VerifySignedText.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"

namespace {

const char kDeploymentURL[] = "http://server:52311/cgi-bin/vngather.exe/actionsite";
const char kSiteURL[] = "http://sites.example/cgi-bin/vngather.exe/updates";

// Builds the text to be signed. The empty line after the headers separates them from the body, and
// an empty argument still produces a Subject header.
std::string Action(const std::string& subject) {
    return "MIME-Version: 1.0\r\nSubject: " + subject + "\r\nContent-Type: text/plain\r\n\r\nsubscribe\r\n";
}

// A deployment and an external site, each with its own hierarchy made by
// the openssl command line.
class SubscriptionVerificationTest : public testing::Test {
protected:
    // The hierarchies and mastheads are made once and shared by all tests of the suite. Tests may
    // add operators to the deployment but must leave the mastheads as they are.
    static void SetUpTestSuite() {
        deployment_ = new CommandLinePKI("Deployment", kDeploymentURL);
        external_ = new CommandLinePKI("External", kSiteURL);
        deploymentMasthead_ =
            new MastheadItem(deployment_->LoadMasthead(deployment_->MakeMastheadText(kDeploymentURL, {})));
        siteMasthead_ = new MastheadItem(external_->LoadMasthead(external_->MakeMastheadText(kSiteURL, {})));
    }
    // Deletes in the reverse order of creation, so each masthead goes before the hierarchy that
    // loaded it.
    static void TearDownTestSuite() {
        delete siteMasthead_;
        delete deploymentMasthead_;
        delete external_;
        delete deployment_;
    }

    // Passes an empty stack, so these tests get by without supporting certificates from the
    // caller.
    void Verify(const std::string& signedAction) {
        VerifySubscriptionAction(signedAction, *siteMasthead_, *deploymentMasthead_, AutoX509Stack());
    }

    static CommandLinePKI* deployment_;
    static CommandLinePKI* external_;
    static MastheadItem* deploymentMasthead_;
    static MastheadItem* siteMasthead_;
};

CommandLinePKI* SubscriptionVerificationTest::deployment_ = nullptr;
CommandLinePKI* SubscriptionVerificationTest::external_ = nullptr;
MastheadItem* SubscriptionVerificationTest::deploymentMasthead_ = nullptr;
MastheadItem* SubscriptionVerificationTest::siteMasthead_ = nullptr;

TEST_F(SubscriptionVerificationTest, TheSiteCertificateAndAnAdministratorMaySign) {
    const CommandLinePKI::Identity admin = deployment_->MakeOperator("Admin", "Administrator", 1, "admin");
    EXPECT_NO_THROW(
        Verify(deployment_->Sign(Action(std::string("Subscribe to Site ") + kSiteURL), deployment_->Site())));
    // Covers the second signer and the second permitted subject text in one case.
    EXPECT_NO_THROW(Verify(deployment_->Sign(Action(std::string("Unsubscribe from Site ") + kSiteURL), admin)));
}

TEST_F(SubscriptionVerificationTest, OtherSignersAreRefused) {
    const std::string subject = std::string("Subscribe to Site ") + kSiteURL;
    // Jane's certificate comes from the same deployment, but as "Operator" and not
    // "Administrator": belonging to the hierarchy is not enough to subscribe a site.
    const CommandLinePKI::Identity jane = deployment_->MakeOperator("Jane", "Operator", 7, "jane");
    EXPECT_THROW(Verify(deployment_->Sign(Action(subject), jane)), NoAuthorizedSignature);
    EXPECT_THROW(Verify(external_->Sign(Action(subject), external_->Site())), NoAuthorizedSignature)
        << "the external site's own certificate is not the deployment's";

    const std::string arc = "2.25.68266050914929177970317064010535747461";
    // An administrator is normally accepted, but this certificate names "opsite7" as its intended
    // site while the policy expects "actionsite". The next identity differs in naming "actionsite"
    // and passes.
    const CommandLinePKI::Identity elsewhere = deployment_->MakeOperator(
        "Admin Elsewhere", "Administrator", 2, "admin2", {arc + ".3 = ASN1:OCTETSTRING:opsite7"});
    EXPECT_THROW(Verify(deployment_->Sign(Action(subject), elsewhere)), NoAuthorizedSignature);
    const CommandLinePKI::Identity here = deployment_->MakeOperator("Admin Here", "Administrator", 3, "admin3",
                                                                    {arc + ".3 = ASN1:OCTETSTRING:actionsite"});
    EXPECT_NO_THROW(Verify(deployment_->Sign(Action(subject), here)));
}

TEST_F(SubscriptionVerificationTest, RequiringTheIntendedSiteWouldRefuseTheDeploymentsOwnSigners) {
    // The reading this check does not take: with the intended-site
    // extension required, neither the site certificate nor an
    // administrator (neither carries it) could subscribe a site.
    const std::string text =
        deployment_->Sign(Action(std::string("Subscribe to Site ") + kSiteURL), deployment_->Site());
    // Differs from MakeSubscriptionPolicy in the fourth argument alone, which is true here. The
    // same signed text is then judged under both policies, so the opposite results come from that
    // flag. The content goes to a null receiver, so no subject is checked.
    FileListSignaturePolicy required(true, 0, false, true, "actionsite");
    required.TrustSignerChains(deploymentMasthead_->GetSignatureResult());
    EXPECT_THROW(VerifySignedText(text, GetNullLineReceiver(), required), NoAuthorizedSignature);
    EXPECT_NO_THROW(VerifySignedText(text, GetNullLineReceiver(), MakeSubscriptionPolicy(*deploymentMasthead_)));
}

TEST_F(SubscriptionVerificationTest, TheSubjectMustNameTheSiteExactly) {
    const std::string url = kSiteURL;
    // The cases are a trailing blank, a lower-case first letter, the URL of another site and an
    // empty subject. All are signed by the accepted site certificate, so only the subject can
    // cause the refusal.
    const std::string refused[] = {"Subscribe to Site " + url + " ", "subscribe to Site " + url,
                                   std::string("Subscribe to Site ") + kDeploymentURL, ""};
    for (const std::string& subject : refused) {
        EXPECT_THROW(Verify(deployment_->Sign(Action(subject), deployment_->Site())), InvalidSubscription) << subject;
    }
    // Here the header name is in capitals, extra blanks precede the value and there is no
    // Content-Type. Exactness applies to the value the parser delivers, not to how the header is
    // written.
    const std::string folded = "MIME-Version: 1.0\r\nSUBJECT:    Subscribe to Site " + url + "\r\n\r\nx\r\n";
    EXPECT_NO_THROW(Verify(deployment_->Sign(folded, deployment_->Site())))
        << "header names arrive in lower case, leading blanks are dropped";
}

TEST_F(SubscriptionVerificationTest, AWrongSubjectFailsBeforeTheSignerIsJudged) {
    const CommandLinePKI::Identity jane = deployment_->MakeOperator("Jane", "Operator", 7, "jane");
    // Both the subject and the signer are unacceptable here. Getting InvalidSubscription shows
    // that the subject check throws while the content is streamed, before the policy could raise
    // NoAuthorizedSignature.
    EXPECT_THROW(Verify(deployment_->Sign(Action("Subscribe to Site elsewhere"), jane)), InvalidSubscription);
}

}  // namespace
