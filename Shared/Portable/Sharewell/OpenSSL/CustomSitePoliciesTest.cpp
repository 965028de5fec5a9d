/*
 * Checks the custom-site policies from end to end: content is signed with a generated deployment's
 * keys, then verified under a policy made from that deployment's masthead. Most cases go through
 * one helper that reduces the outcome to accepted or refused, and they pair a refusal with a
 * near-identical acceptance where they can, so that a single difference explains the result. The
 * last test calls the role policy directly with hand-made chains. The deployment is shared by the
 * whole suite, while the revocation lists belong to a single test.
 */
#include "Sharewell/OpenSSL/CustomSitePolicies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/OpenSSL/VerifySignedText.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"

namespace {

const char kSite[] = "CustomSite_Web-5fTeam";
const char kOtherSite[] = "CustomSite_Ops";
const char kContent[] = "Subject: custom content\r\n\r\nbody\r\n";

// One deployment made with the openssl command line: its masthead, an
// administrator, two operators and role certificates of the profile.
class CustomSitePoliciesTest : public testing::Test {
protected:
    // Runs once for the suite, so the tests share these objects and must leave them unchanged; a
    // test that needs a special certificate makes its own.
    static void SetUpTestSuite() {
        pki_ = new CommandLinePKI();
        masthead_ = new MastheadItem(pki_->LoadMasthead(pki_->MakeMastheadText(
            "http://server:52311/cgi-bin/vngather.exe/actionsite", {":seq=7:cn=Jane:type=Operator:dbname=jane:"
                                                                    "actions=Enable:dbis=false:"})));
        admin_ = new CommandLinePKI::Identity(pki_->MakeOperator("Admin", "Administrator", 1, "admin"));
        jane_ = new CommandLinePKI::Identity(pki_->MakeOperator("Jane", "Operator", 7, "jane"));
        bob_ = new CommandLinePKI::Identity(pki_->MakeOperator("Bob", "Operator", 8, "bob"));
    }
    // Deletes in the reverse order of creation, so the deployment goes after everything that was
    // made through it.
    static void TearDownTestSuite() {
        delete bob_;
        delete jane_;
        delete admin_;
        delete masthead_;
        delete pki_;
    }

    // Verifies content signed by the signer with the extra certificates
    // carried; true when authorized, false on NoAuthorizedSignature.
    bool Accepted(const CommandLinePKI::Identity& signer, const std::vector<const CommandLinePKI::Identity*>& extra,
                  CustomSiteAccess access, const std::string& site = kSite) {
        const std::string text = pki_->Sign(kContent, signer, extra);
        CustomSiteSignaturePolicy policy(masthead_->GetSignatureResult(), site, access);
        // The policy and the verifier each hold a revocation store of their own, so both are given
        // the test's lists.
        policy.SetRevocationStore(lists_);
        SignedContentVerifier verifier;
        verifier.SetRevocationStore(lists_);
        // Just NoAuthorizedSignature counts as a refusal. Any other exception leaves the helper
        // and fails the test, so a broken setup cannot pass for an expected false.
        try {
            VerifySignedText(text, GetNullLineReceiver(), verifier, policy);
            return true;
        } catch (const NoAuthorizedSignature&) {
            return false;
        }
    }

    static CommandLinePKI* pki_;
    static MastheadItem* masthead_;
    static CommandLinePKI::Identity* admin_;
    static CommandLinePKI::Identity* jane_;
    static CommandLinePKI::Identity* bob_;
    // Not static: googletest makes a new fixture object for each test, so a list added in one test
    // does not revoke anything in another.
    CRLStore lists_;
};

CommandLinePKI* CustomSitePoliciesTest::pki_ = nullptr;
MastheadItem* CustomSitePoliciesTest::masthead_ = nullptr;
CommandLinePKI::Identity* CustomSitePoliciesTest::admin_ = nullptr;
CommandLinePKI::Identity* CustomSitePoliciesTest::jane_ = nullptr;
CommandLinePKI::Identity* CustomSitePoliciesTest::bob_ = nullptr;

// The site certificate signs with a chain of three, which grants by length. The administrator and
// the operator both have chains of four, so the certificate type alone separates the second case
// from the third.
TEST_F(CustomSitePoliciesTest, TheSiteCertificateAndAdministratorsHoldEveryRole) {
    EXPECT_TRUE(Accepted(pki_->Site(), {}, CustomSiteAccess::Owner));
    EXPECT_TRUE(Accepted(*admin_, {}, CustomSiteAccess::Owner));
    EXPECT_FALSE(Accepted(*jane_, {}, CustomSiteAccess::OwnerOrUser))
        << "a chain of four of an operator grants nothing";
}

// Jane's chain grants nothing, as the test above shows, so each acceptance here comes from the
// certificate passed as an extra. Both are made for kSite, which is why the last case fails
// although it carries the owner role.
TEST_F(CustomSitePoliciesTest, RoleCertificatesGrantTheirRoleToTheirOwner) {
    const CommandLinePKI::Identity owner = pki_->MakeRoleCertificate(*jane_, true, kSite, 100);
    const CommandLinePKI::Identity user = pki_->MakeRoleCertificate(*jane_, false, kSite, 101);
    EXPECT_TRUE(Accepted(*jane_, {&owner}, CustomSiteAccess::Owner));
    EXPECT_TRUE(Accepted(*jane_, {&owner}, CustomSiteAccess::OwnerOrUser));
    EXPECT_TRUE(Accepted(*jane_, {&user}, CustomSiteAccess::OwnerOrUser));
    EXPECT_FALSE(Accepted(*jane_, {&user}, CustomSiteAccess::Owner)) << "the user role is not the owner's";
    EXPECT_FALSE(Accepted(*jane_, {&owner}, CustomSiteAccess::Owner, kOtherSite)) << "another site's content";
}

// Bob is an operator of the same deployment and carries a valid owner certificate, so the refusal
// can only come from its having been made for Jane. Both access kinds are tried because the user
// role also accepts an owner certificate.
TEST_F(CustomSitePoliciesTest, ARoleCertificatePresentedByAnyoneButItsOwnerIsRefused) {
    const CommandLinePKI::Identity janesRole = pki_->MakeRoleCertificate(*jane_, true, kSite, 102);
    EXPECT_FALSE(Accepted(*bob_, {&janesRole}, CustomSiteAccess::Owner));
    EXPECT_FALSE(Accepted(*bob_, {&janesRole}, CustomSiteAccess::OwnerOrUser));
}

TEST_F(CustomSitePoliciesTest, RoleCertificatesOutsideTheirTermsAreRefused) {
    // A second deployment with its own site certificate. The role certificate it issues names the
    // right holder and the right site, which leaves the issuer as the difference.
    CommandLinePKI other("Other");
    const CommandLinePKI::Identity foreign = other.MakeRoleCertificate(*jane_, true, kSite, 103);
    EXPECT_FALSE(Accepted(*jane_, {&foreign}, CustomSiteAccess::Owner)) << "issued by another site certificate";

    // Made like an accepted one, except that its validity period lies wholly in the past.
    const CommandLinePKI::Identity expired =
        pki_->MakeRoleCertificateBetween(*jane_, true, kSite, 104, "20200101000000Z", "20200201000000Z");
    EXPECT_FALSE(Accepted(*jane_, {&expired}, CustomSiteAccess::Owner)) << "expired";

    // Accepted before the list is added and refused after it, with nothing else changed, which
    // proves that the refusal comes from the revocation list.
    const CommandLinePKI::Identity revoked = pki_->MakeRoleCertificate(*jane_, true, kSite, 105);
    EXPECT_TRUE(Accepted(*jane_, {&revoked}, CustomSiteAccess::Owner));
    lists_.AddCRL(pki_->Revoke(pki_->Site(), {&revoked}), pki_->Stack({&pki_->Site()}));
    EXPECT_FALSE(Accepted(*jane_, {&revoked}, CustomSiteAccess::Owner)) << "revoked";
}

TEST_F(CustomSitePoliciesTest, TheRoleCertificateCannotSignByItself) {
    // The profile's extended key usage keeps a role certificate out of
    // signer chains: it states a role, it signs nothing.
    const CommandLinePKI::Identity role = pki_->MakeRoleCertificate(*admin_, true, kSite, 106);
    // Pairs the role certificate with the administrator's key. The administrator is accepted when
    // signing with the ordinary certificate, so the refusal is due to the certificate used and not
    // to the person.
    CommandLinePKI::Identity asSigner = role;
    asSigner.keyPath = admin_->keyPath;
    EXPECT_FALSE(Accepted(asSigner, {}, CustomSiteAccess::Owner));
}

// Both signers are administrators, whose chains grant the role for any site. They differ in the
// site named by the extension, so that value decides between refusal and acceptance.
TEST_F(CustomSitePoliciesTest, AnIntendedSiteExtensionMustNameThisSite) {
    const std::string arc = "2.25.68266050914929177970317064010535747461";
    const CommandLinePKI::Identity elsewhere = pki_->MakeOperator("Admin Elsewhere", "Administrator", 9, "admin2",
                                                                  {arc + ".3 = ASN1:OCTETSTRING:" + kOtherSite});
    EXPECT_FALSE(Accepted(elsewhere, {}, CustomSiteAccess::Owner));
    const CommandLinePKI::Identity here =
        pki_->MakeOperator("Admin Here", "Administrator", 10, "admin3", {arc + ".3 = ASN1:OCTETSTRING:" + kSite});
    EXPECT_TRUE(Accepted(here, {}, CustomSiteAccess::Owner));
}

// Signed by the site certificate, which is accepted for owner access, so the access kind 2 is the
// reason for the refusal. The policy's own exception reaches the caller as NoAuthorizedSignature.
TEST_F(CustomSitePoliciesTest, UnknownAccessKindsRefuseAtOnce) {
    const std::string text = pki_->Sign(kContent, pki_->Site());
    CustomSiteSignaturePolicy policy(masthead_->GetSignatureResult(), kSite, 2);
    EXPECT_THROW(VerifySignedText(text, GetNullLineReceiver(), policy), NoAuthorizedSignature);
}

TEST_F(CustomSitePoliciesTest, RoleTestOfTheAuthorizationPolicy) {
    const CustomSiteRoleAuthorizationPolicy roles(masthead_->GetSignatureResult());
    // Chains are listed from the signer to the root, as the policy expects: it reads the signer's
    // type at index 0.
    const AutoX509Stack janeChain = pki_->Stack({jane_, &pki_->Site(), &pki_->Authority(), &pki_->Root()});
    const AutoX509Stack adminChain = pki_->Stack({admin_, &pki_->Site(), &pki_->Authority(), &pki_->Root()});
    // Repeats the administrator to reach five certificates, so the signer's type would pass and
    // the length alone fails.
    const AutoX509Stack fiveChain = pki_->Stack({admin_, admin_, &pki_->Site(), &pki_->Authority(), &pki_->Root()});
    const CertificateRole owner = MakeCustomSiteOwnerRole(kSite);
    const CertificateRole user = MakeCustomSiteUserRole(kSite);
    EXPECT_TRUE(roles.IsAuthorizedChain(janeChain));
    EXPECT_TRUE(roles.ChainGrantsRole(owner, adminChain));
    EXPECT_FALSE(roles.ChainGrantsRole(owner, janeChain));
    EXPECT_FALSE(roles.ChainGrantsRole(owner, fiveChain)) << "five certificates never grant by length";
    // The same chain granted the owner role above; a role identifier that is not one of the two
    // custom-site roles is refused before the length is looked at.
    EXPECT_FALSE(roles.ChainGrantsRole(CertificateRole{NID_commonName, kSite}, adminChain));

    const CommandLinePKI::Identity ownerRole = pki_->MakeRoleCertificate(*jane_, true, kSite, 107);
    // Jane's chain is refused by itself, so the results below depend on this carried certificate.
    // The user role finds it through the owner fallback, the direct owner question ignores it, and
    // CheckRoleAuthorization takes it into account.
    const AutoX509Stack others = pki_->Stack({&ownerRole});
    EXPECT_TRUE(roles.HoldsRole(user, janeChain, others)) << "an owner may act as a user";
    EXPECT_FALSE(roles.HoldsRole(owner, janeChain, others)) << "HoldsRole of the owner asks the chain alone";
    EXPECT_TRUE(CheckRoleAuthorization(owner, roles, janeChain, others));
}

}  // namespace
