/*
 * Issues custom-site role certificates and tests them at two levels. First the fields and
 * extensions of a certificate are inspected directly. Then signed content carrying such
 * certificates is passed through the real verifier and custom-site policy, to see who is let in
 * for which site and role. The fixture's revocation store is shared by all verifications within a
 * test, so a revocation affects the ones after it.
 */
#include "Windows/Certificates/CustomSiteCertificates.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/CustomSitePolicies.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/OpenSSL/VerifySignedText.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/Signing/RevocationLists.h"
#include "Sharewell/Signing/SMIMESigning.h"
#include "Windows/Certificates/CertificatesTestSupport.h"

namespace {

using certificates_test::KeyOf;
using certificates_test::ValiditySeconds;

const char kSite[] = "CustomSite_Web-5fTeam";

// A deployment of the test PKI with two operators; role certificates made by
// the tool, content signed by the tool, checked by the custom-site policy.
class CustomSiteCertificatesTest : public ::testing::Test {
protected:
    // The masthead, both operators and the site key are all made from pki_, so it must remain the
    // first member.
    CustomSiteCertificatesTest()
        : masthead_(
              pki_.LoadMasthead(pki_.MakeMastheadText("http://server:52311/cgi-bin/vngather.exe/actionsite", {}))),
          jane_(pki_.MakeOperator("Jane", "Operator", 7, "jane")),
          bob_(pki_.MakeOperator("Bob", "Operator", 8, "bob")),
          siteKey_(KeyOf(pki_.Site())) {}

    // Issues a role for the owner from the site certificate; ownerRole chooses between the owner
    // and the user extension.
    AutoX509 Role(const CommandLinePKI::Identity& owner, bool ownerRole, const char* site = kSite) {
        return CreateCustomSiteCertificate(ConstData(site), ownerRole, owner.certificate.Get(),
                                           pki_.Site().certificate.Get(), siteKey_.Get());
    }

    // Content the signer signs with its own key, carrying the certificates.
    bool Accepted(const CommandLinePKI::Identity& signer, X509* signerCertificate, const std::vector<X509*>& carried,
                  CustomSiteAccess access, const std::string& site = kSite) {
        // The key always belongs to the signer, while signerCertificate may be a different
        // certificate holding that same key. The last check of the role test uses this to sign
        // with a role certificate.
        const AutoEVPKey key = KeyOf(signer);
        AutoX509Stack extra;
        for (X509* certificate : carried) extra.Push(certificate);
        SMIMESigner tool;
        tool.certificate = signerCertificate;
        tool.key = key.Get();
        tool.extraCertificates = &extra;
        const std::string text = SignTextSMIME(ConstData("Subject: custom\n\nbody\n"), tool, ConstData(site));
        // The policy is built for the same site the text was signed for, so a refusal is not
        // caused by those two differing. Policy and verifier are new for each call; only lists_
        // carries over.
        CustomSiteSignaturePolicy policy(masthead_.GetSignatureResult(), site, access);
        policy.SetRevocationStore(lists_);
        SignedContentVerifier verifier;
        verifier.SetRevocationStore(lists_);
        // Only NoAuthorizedSignature counts as a refusal. Any other exception escapes and fails
        // the test, so broken content cannot pass for a correctly refused signature.
        try {
            VerifySignedText(ConstData(text), GetNullLineReceiver(), verifier, policy);
            return true;
        } catch (const NoAuthorizedSignature&) {
            return false;
        }
    }

    CommandLinePKI pki_;
    MastheadItem masthead_;
    CommandLinePKI::Identity jane_;
    CommandLinePKI::Identity bob_;
    AutoEVPKey siteKey_;
    CRLStore lists_;
};

TEST_F(CustomSiteCertificatesTest, TheProfileOfTheDesignNote) {
    const AutoX509 role = Role(jane_, true);
    X509* certificate = role.Get();
    EXPECT_EQ(X509_get_version(certificate), 2);
    EXPECT_EQ(
        CompareCertificateNames(X509_get_subject_name(certificate), X509_get_subject_name(jane_.certificate.Get())), 0);
    EXPECT_EQ(CompareCertificateNames(X509_get_issuer_name(certificate),
                                      X509_get_subject_name(pki_.Site().certificate.Get())),
              0);
    EXPECT_TRUE(CertificatesSharePublicKey(certificate, jane_.certificate.Get()));
    // ASN1_INTEGER_get returns -1 for a number too large for a long, so this shows that the serial
    // number is positive and also that it fits.
    EXPECT_GT(ASN1_INTEGER_get(X509_get0_serialNumber(certificate)), 0);
    EXPECT_EQ(ValiditySeconds(certificate), 315360000L);
    EXPECT_EQ(X509_check_ca(certificate), 0);
    // Checks the signature alone against the site's public key; no chain is built.
    EXPECT_EQ(X509_verify(certificate, X509_get0_pubkey(pki_.Site().certificate.Get())), 1);

    // The -1 starts the search at the first extension, and a negative result means there is none.
    const int usage = X509_get_ext_by_NID(certificate, NID_ext_key_usage, -1);
    ASSERT_GE(usage, 0);
    EXPECT_EQ(X509_EXTENSION_get_critical(X509_get_ext(certificate, usage)), 1);
    // Decodes into a new object that the caller must free. The OID is copied out as text before
    // that happens.
    auto* purposes =
        static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(certificate, NID_ext_key_usage, nullptr, nullptr));
    ASSERT_NE(purposes, nullptr);
    ASSERT_EQ(sk_ASN1_OBJECT_num(purposes), 1);
    char oid[80];
    // The final 1 asks for the dotted number even if the OID has a registered name, so that it can
    // be compared with the constant.
    OBJ_obj2txt(oid, sizeof oid, sk_ASN1_OBJECT_value(purposes, 0), 1);
    EXTENDED_KEY_USAGE_free(purposes);
    EXPECT_STREQ(oid, kCustomSiteRoleStatementOID);
    EXPECT_EQ(X509_get_ext_by_NID(certificate, NID_key_usage, -1), -1) << "no empty key usage";

    EXPECT_TRUE(CertificateHasRole(certificate, MakeCustomSiteOwnerRole(ConstData(kSite))));
    EXPECT_FALSE(CertificateHasRole(certificate, MakeCustomSiteUserRole(ConstData(kSite))));
    EXPECT_TRUE(CertificateHasRole(Role(jane_, false).Get(), MakeCustomSiteUserRole(ConstData(kSite))));
    EXPECT_EQ(X509_check_purpose(certificate, X509_PURPOSE_SMIME_SIGN, 0), 0) << "it can never sign";
    // Two roles for the same owner and site must differ in serial number; otherwise revoking one
    // would also revoke the other.
    EXPECT_NE(ASN1_INTEGER_cmp(X509_get0_serialNumber(certificate), X509_get0_serialNumber(Role(jane_, true).Get())),
              0);
    // Empties the error queue of anything the checks above may have left on it.
    ERR_clear_error();
}

TEST_F(CustomSiteCertificatesTest, ARoleGrantsItsRoleToItsOwnerAndToNobodyElse) {
    const AutoX509 owner = Role(jane_, true);
    const AutoX509 user = Role(jane_, false);
    X509* jane = jane_.certificate.Get();
    EXPECT_FALSE(Accepted(jane_, jane, {}, CustomSiteAccess::OwnerOrUser)) << "an operator alone holds no role";
    // An owner role satisfies both Owner and OwnerOrUser, while the user role further down
    // satisfies only OwnerOrUser.
    EXPECT_TRUE(Accepted(jane_, jane, {owner.Get()}, CustomSiteAccess::Owner));
    EXPECT_TRUE(Accepted(jane_, jane, {owner.Get()}, CustomSiteAccess::OwnerOrUser));
    EXPECT_TRUE(Accepted(jane_, jane, {user.Get()}, CustomSiteAccess::OwnerOrUser));
    EXPECT_FALSE(Accepted(jane_, jane, {user.Get()}, CustomSiteAccess::Owner));
    // Text and policy both name the other site here, but the role certificate still names kSite,
    // so it does not apply.
    EXPECT_FALSE(Accepted(jane_, jane, {owner.Get()}, CustomSiteAccess::Owner, "CustomSite_Ops")) << "another site";
    // Bob carries Jane's role certificate: it holds Jane's key, not his.
    EXPECT_FALSE(Accepted(bob_, bob_.certificate.Get(), {owner.Get()}, CustomSiteAccess::Owner));
    // The user role is tied to its key as well: Bob is refused even under the wider access.
    EXPECT_FALSE(Accepted(bob_, bob_.certificate.Get(), {user.Get()}, CustomSiteAccess::OwnerOrUser));
    // Jane signing with the role certificate itself as her certificate.
    EXPECT_FALSE(Accepted(jane_, owner.Get(), {}, CustomSiteAccess::Owner));
}

TEST_F(CustomSiteCertificatesTest, ARevokedRoleGrantsNothing) {
    const AutoX509 owner = Role(jane_, true);
    X509* jane = jane_.certificate.Get();
    // Accepted first, so that the later refusal can only be due to the revocation.
    EXPECT_TRUE(Accepted(jane_, jane, {owner.Get()}, CustomSiteAccess::Owner));
    // Puts the revocation into lists_, which the following Accepted calls consult.
    IndirectlyRevokeCertificate(owner.Get(), pki_.Site().certificate.Get(), siteKey_.Get(), lists_);
    EXPECT_FALSE(Accepted(jane_, jane, {owner.Get()}, CustomSiteAccess::Owner));
    // The new role has the same owner, key and site but its own random serial number, so the
    // revocation of the old one does not reach it.
    EXPECT_TRUE(Accepted(jane_, jane, {Role(jane_, true).Get()}, CustomSiteAccess::Owner)) << "a reissued role";
}

}  // namespace
