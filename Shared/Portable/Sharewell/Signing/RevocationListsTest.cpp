#include "Sharewell/Signing/RevocationLists.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"
#include "Sharewell/OpenSSL/Revocation.h"
#include "Sharewell/OpenSSL/SignaturePolicy.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/OpenSSL/TestPKI.h"
#include "Sharewell/OpenSSL/VerifySignedText.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/Signing/CertificateBuilding.h"
#include "Sharewell/Signing/SMIMESigning.h"
#include "Sharewell/Signing/SigningErrors.h"
#include "Sharewell/Signing/SigningTestSupport.h"

namespace {

using signing_test::KeyOf;
using signing_test::ReadText;
using signing_test::WriteText;

std::vector<long> RevokedSerials(X509_CRL* list) {
    std::vector<long> serials;
    STACK_OF(X509_REVOKED)* entries = X509_CRL_get_REVOKED(list);
    for (int i = 0; i < sk_X509_REVOKED_num(entries); ++i) {
        serials.push_back(ASN1_INTEGER_get(X509_REVOKED_get0_serialNumber(sk_X509_REVOKED_value(entries, i))));
    }
    return serials;
}

class RevocationListsTest : public ::testing::Test {
protected:
    RevocationListsTest()
        : jane_(pki_.MakeOperator("Jane", "Operator", 9, "jane")),
          john_(pki_.MakeOperator("John", "Operator", 3, "john")),
          siteKey_(KeyOf(pki_.Site())) {}

    // `openssl crl` checks the list's signature with the issuer's chain, and
    // `openssl verify -crl_check` finds the certificate revoked.
    void ExpectOpenSSLSeesRevoked(const X509_CRL* list, const CommandLinePKI::Identity& revoked) {
        const std::string crlPath = pki_.Path("list.pem");
        BIO* bio = BIO_new_file(crlPath.c_str(), "w");
        ASSERT_EQ(PEM_write_bio_X509_CRL(bio, const_cast<X509_CRL*>(list)), 1);
        BIO_free(bio);
        const std::string chain = pki_.Path("chain.pem");
        WriteText(chain, ReadText(pki_.Root().certificatePath) + ReadText(pki_.Authority().certificatePath) +
                             ReadText(pki_.Site().certificatePath));
        std::string output;
        EXPECT_EQ(RunProgram({"openssl", "crl", "-in", crlPath, "-CAfile", chain, "-noout"}, output), 0) << output;
        EXPECT_NE(output.find("verify OK"), std::string::npos) << output;
        EXPECT_NE(RunProgram({"openssl", "verify", "-crl_check", "-CAfile", chain, "-CRLfile", crlPath,
                              revoked.certificatePath},
                             output),
                  0);
        EXPECT_NE(output.find("revoked"), std::string::npos) << output;
    }

    CommandLinePKI pki_;
    CommandLinePKI::Identity jane_;
    CommandLinePKI::Identity john_;
    AutoEVPKey siteKey_;
    CRLStore store_;
};

TEST_F(RevocationListsTest, TheFirstRevocationMakesAListOfOneEntry) {
    const AutoX509CRL list = RevokeCertificate(9, pki_.Site().certificate.Get(), siteKey_.Get(), store_);
    EXPECT_EQ(RevokedSerials(list.Get()), std::vector<long>{9});
    EXPECT_EQ(X509_CRL_get_ext_count(list.Get()), 1);
    EXPECT_EQ(X509_CRL_get_version(list.Get()), 1) << "version 2";
    EXPECT_EQ(X509_CRL_get0_nextUpdate(list.Get()), nullptr);
    const ASN1_OCTET_STRING* siteKeyID = X509_get0_subject_key_id(pki_.Site().certificate.Get());
    ASSERT_NE(siteKeyID, nullptr);
    EXPECT_EQ(GetCRLAuthorityKeyIdentifier(list.Get()),
              std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(siteKeyID)),
                          static_cast<std::size_t>(ASN1_STRING_length(siteKeyID))));
    EXPECT_EQ(store_.GetCount(), 1u);
    EXPECT_TRUE(store_.IsRevoked(jane_.certificate.Get(), pki_.Site().certificate.Get()));
    EXPECT_FALSE(store_.IsRevoked(john_.certificate.Get(), pki_.Site().certificate.Get()));
    ExpectOpenSSLSeesRevoked(list.Get(), jane_);
}

TEST_F(RevocationListsTest, ALaterRevocationExtendsTheNewestListInOrder) {
    RevokeCertificate(9, pki_.Site().certificate.Get(), siteKey_.Get(), store_);
    // A list counts as newer only a second later (lastUpdate has whole
    // seconds); waiting longer under load changes nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const AutoX509CRL second = RevokeCertificate(3, pki_.Site().certificate.Get(), siteKey_.Get(), store_);
    EXPECT_EQ(RevokedSerials(second.Get()), (std::vector<long>{3, 9}));
    EXPECT_EQ(X509_CRL_get_ext_count(second.Get()), 1);
    EXPECT_EQ(store_.GetCount(), 2u);
    const AutoX509CRL newest = store_.FindNewestCRL(pki_.Site().certificate.Get());
    EXPECT_EQ(EncodeCRLDER(newest.Get()), EncodeCRLDER(second.Get()));
    ExpectOpenSSLSeesRevoked(second.Get(), john_);
}

TEST_F(RevocationListsTest, AListNotOlderThanNowIsNotExtended) {
    const TestIdentity site{KeyOf(pki_.Site()), pki_.Site().certificate};
    store_.AddCRL(MakeTestCRL(site, {"5"}, 3600), AutoX509Stack());
    try {
        RevokeCertificate(9, pki_.Site().certificate.Get(), siteKey_.Get(), store_);
        ADD_FAILURE() << "a list issued in the future";
    } catch (const ExceptionPL& failure) {
        EXPECT_STREQ(failure.what(),
                     "Unable to create new CRL because an existing CRL has an issue time in the future or less than a "
                     "second in the past.");
    }
    EXPECT_EQ(store_.GetCount(), 1u);
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(RevocationListsTest, AnOlderListIsExtendedWithItsOwnExtensions) {
    const TestIdentity site{KeyOf(pki_.Site()), pki_.Site().certificate};
    store_.AddCRL(MakeTestCRL(site, {"20"}, -120, "marker"), AutoX509Stack());
    const AutoX509CRL list = RevokeCertificate(9, pki_.Site().certificate.Get(), siteKey_.Get(), store_);
    EXPECT_EQ(RevokedSerials(list.Get()), (std::vector<long>{9, 0x20}));
    EXPECT_EQ(X509_CRL_get_ext_count(list.Get()), 1) << "the indirect marker kept, no identifier added";
    EXPECT_EQ(store_.FindIndirectCRLs(ConstData("marker")).size(), 2u);
}

TEST_F(RevocationListsTest, EveryIndirectValueOfAListIsIndexed) {
    const TestIdentity site{KeyOf(pki_.Site()), pki_.Site().certificate};
    AutoX509CRL list = MakeTestCRL(site, {"5"}, -60, "first");
    const int nid = GetPrivateObjectNID(PrivateObject::IndirectRevocationList);
    for (const char* value : {"second", "third"}) {
        const AutoX509Extension extension = MakeOctetStringExtension(nid, ConstData(value));
        ASSERT_EQ(X509_CRL_add_ext(list.Get(), extension.Get(), -1), 1);
    }
    ASSERT_GT(X509_CRL_sign(list.Get(), site.key.Get(), EVP_sha256()), 0);
    store_.AddCRL(list, AutoX509Stack());
    for (const char* value : {"first", "second", "third"}) {
        EXPECT_EQ(store_.FindIndirectCRLs(ConstData(value)).size(), 1u) << value;
    }
    EXPECT_TRUE(store_.FindIndirectCRLs(ConstData("fourth")).empty());
}

TEST_F(RevocationListsTest, IndirectRevocationNeedsTheIssuersSignature) {
    const AutoX509CRL list =
        IndirectlyRevokeCertificate(jane_.certificate.Get(), pki_.Site().certificate.Get(), siteKey_.Get(), store_);
    EXPECT_EQ(RevokedSerials(list.Get()), std::vector<long>{9});
    const AutoEVPKey authorityKey = KeyOf(pki_.Authority());
    try {
        IndirectlyRevokeCertificate(john_.certificate.Get(), pki_.Authority().certificate.Get(), authorityKey.Get(),
                                    store_);
        ADD_FAILURE() << "the authority did not sign John's certificate";
    } catch (const ExceptionPL& failure) {
        EXPECT_STREQ(failure.what(), "Cannot indirectly revoke this certificate.");
    }
    EXPECT_EQ(store_.GetCount(), 1u);
}

TEST_F(RevocationListsTest, RefusalsAddNothing) {
    const AutoEVPKey janeKey = KeyOf(jane_);
    EXPECT_THROW(RevokeCertificate(3, pki_.Site().certificate.Get(), janeKey.Get(), store_),
                 CertificateDoesNotMatchPrivateKey);
    const CommandLinePKI::Identity bare =
        pki_.MakeCertificate("bare", "/CN=Bare Issuer", &pki_.Authority(), 77,
                             {"basicConstraints = critical,CA:TRUE", "subjectKeyIdentifier = none"});
    ASSERT_EQ(X509_get0_subject_key_id(bare.certificate.Get()), nullptr);
    const AutoEVPKey bareKey = KeyOf(bare);
    EXPECT_THROW(RevokeCertificate(3, bare.certificate.Get(), bareKey.Get(), store_), MakeAuthorityKeyID_Failed);
    EXPECT_EQ(store_.GetCount(), 0u);
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(RevocationListsTest, TheTrustVerifierRefusesARevokedSigner) {
    const AutoEVPKey janeKey = KeyOf(jane_);
    const AutoX509Stack chain = pki_.Stack({&pki_.Site(), &pki_.Authority()});
    SMIMESigner signer;
    signer.certificate = jane_.certificate.Get();
    signer.key = janeKey.Get();
    signer.extraCertificates = &chain;
    const std::string document = SignTextSMIME(ConstData("text\n"), signer, ConstData("actionsite"));
    PKCS7SignaturePolicy policy;
    policy.AddTrustedCertificate(pki_.Root().certificate.Get());
    policy.SetRevocationStore(store_);
    SignedContentVerifier verifier;
    verifier.SetRevocationStore(store_);
    EXPECT_NO_THROW(VerifySignedText(ConstData(document), GetNullLineReceiver(), verifier, policy));
    RevokeCertificate(9, pki_.Site().certificate.Get(), siteKey_.Get(), store_);
    SignedContentVerifier again;
    again.SetRevocationStore(store_);
    EXPECT_THROW(VerifySignedText(ConstData(document), GetNullLineReceiver(), again, policy), SignerCertificateRevoked);
}

}  // namespace
