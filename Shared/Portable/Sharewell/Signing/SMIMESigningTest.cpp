#include "Sharewell/Signing/SMIMESigning.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/pkcs7.h>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/OpenSSL/PKCS7Signature.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"
#include "Sharewell/OpenSSL/SignaturePolicy.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/OpenSSL/VerifySignedText.h"
#include "Sharewell/Signing/SMIMESigningInternal.h"
#include "Sharewell/Signing/SigningErrors.h"
#include "Sharewell/Signing/SigningTestSupport.h"
#include "Sharewell/TestSupport/CaseName.h"

namespace {

using signing_test::KeyOf;
using signing_test::OpenSSLVerify;
using signing_test::ReadText;
using signing_test::WriteText;

// The signature part's DER bytes, decoded by the reader's own splitter.
AutoPKCS7 SignatureOf(const std::string& document) {
    AutoBIO bio = NewMemBIO(ConstData(document));
    BIO* content = nullptr;
    PKCS7* message = SMIME_read_PKCS7(bio.Get(), &content);
    BIO_free(content);
    EXPECT_NE(message, nullptr);
    return AutoPKCS7(message);
}

// Collects the verified content with CR LF line ends.
class Collector : public LineReceiver {
public:
    void ReceiveText(ConstData piece) override { text.append(piece.begin, piece.size()); }
    void EndOfLine(std::uint64_t start, std::uint64_t end) override {
        if (end > start) text += "\r\n";
    }
    std::string text;
};

class SMIMESigningTest : public ::testing::Test {
protected:
    SMIMESigningTest()
        : operator_(pki_.MakeOperator("Jane Doe", "Operator", 7, "jane")),
          key_(KeyOf(operator_)),
          chain_(pki_.Stack({&pki_.Site(), &pki_.Authority()})) {
        signer_.certificate = operator_.certificate.Get();
        signer_.key = key_.Get();
        signer_.extraCertificates = &chain_;
        policy_.AddTrustedCertificate(pki_.Root().certificate.Get());
        policy_.SetRevocationStore(lists_);
    }

    // The trust verifier's verdict and the content it passed on.
    bool TrustVerifies(const std::string& document, std::string& content) {
        Collector collector;
        SignedContentVerifier verifier;
        verifier.SetRevocationStore(lists_);
        try {
            VerifySignedText(ConstData(document), collector, verifier, policy_);
        } catch (const NoVerifiedSignature&) {
            return false;
        } catch (const NoAuthorizedSignature&) {
            return false;
        }
        content = collector.text;
        return true;
    }

    CommandLinePKI pki_;
    CommandLinePKI::Identity operator_;
    AutoEVPKey key_;
    AutoX509Stack chain_;
    SMIMESigner signer_;
    PKCS7SignaturePolicy policy_;
    CRLStore lists_;
};

struct TextCase {
    const char* name;
    std::string text;
    std::string canonical;
};

TEST_F(SMIMESigningTest, TextsVerifyInCanonicalFormAndAChangedByteFails) {
    const TextCase cases[] = {
        {"LFOnly", "first\nsecond\n", "first\r\nsecond\r\n"},
        {"MixedLineEnds", "a\r\nb\nc\rd\r\n", "a\r\nb\r\nc\r\nd\r\n"},
        {"LastLineWithoutEnd", "x-vnt-textfields-sha1-hash: 00\nbody", "x-vnt-textfields-sha1-hash: 00\r\nbody\r\n"},
        {"Empty", "", ""},
    };
    for (const TextCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(CanonicalText(ConstData(test.text)), test.canonical);
        const std::string document = SignTextSMIME(ConstData(test.text), signer_, ConstData("actionsite"));
        EXPECT_NE(document.find("micalg=\"sha1\""), std::string::npos) << document.substr(0, 300);
        for (const char* command : {"smime", "cms"}) {
            std::string content;
            EXPECT_EQ(OpenSSLVerify(pki_, command, document, content), 0) << command;
            EXPECT_EQ(content, test.canonical) << command;
        }
        std::string verified;
        EXPECT_TRUE(TrustVerifies(document, verified));
        EXPECT_EQ(verified, test.canonical);
        if (!test.canonical.empty()) {
            std::string changed = document;
            const std::size_t at = changed.find(test.canonical);
            ASSERT_NE(at, std::string::npos);
            changed[at] = static_cast<char>(changed[at] ^ 0x01);
            std::string ignored;
            EXPECT_NE(OpenSSLVerify(pki_, "smime", changed, ignored), 0);
            EXPECT_FALSE(TrustVerifies(changed, ignored));
        }
    }
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(SMIMESigningTest, TextSignaturesCarryTheIntendedSiteAndTheChain) {
    const std::string document = SignTextSMIME(ConstData("text\n"), signer_, ConstData("CustomSite_Web"));
    const AutoPKCS7 signature = SignatureOf(document);
    ASSERT_EQ(GetPKCS7SignerCount(signature.Get()), 1u);
    PKCS7_SIGNER_INFO* info = GetPKCS7SignerInfo(signature.Get(), 0);
    const ASN1_TYPE* site = PKCS7_get_signed_attribute(info, GetPrivateObjectNID(PrivateObject::IntendedSite));
    ASSERT_NE(site, nullptr);
    ASSERT_EQ(site->type, V_ASN1_OCTET_STRING);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(site->value.octet_string)),
                          static_cast<std::size_t>(ASN1_STRING_length(site->value.octet_string))),
              "CustomSite_Web");
    EXPECT_NE(PKCS7_get_signed_attribute(info, NID_pkcs9_signingTime), nullptr);
    EXPECT_NE(PKCS7_get_signed_attribute(info, NID_pkcs9_contentType), nullptr);
    EXPECT_EQ(PKCS7_get_signed_attribute(info, NID_SMIMECapabilities), nullptr);
    EXPECT_EQ(GetPKCS7Certificates(signature.Get()).Size(), 3u) << "the signer, then the extra certificates";
    EXPECT_TRUE(GetPKCS7CRLs(signature.Get()).IsEmpty()) << "a text signature never carries lists";
}

TEST_F(SMIMESigningTest, SuppressedCertificatesLeaveNoneInTheSignature) {
    signer_.suppressCertificates = true;
    const std::string document = SignTextSMIME(ConstData("text\n"), signer_, ConstData("actionsite"));
    EXPECT_TRUE(GetPKCS7Certificates(SignatureOf(document).Get()).IsEmpty());
    std::string content;
    EXPECT_NE(OpenSSLVerify(pki_, "smime", document, content), 0) << "no certificate to verify with";
    // The signer from -certfile; its issuers from the trusted file, since
    // openssl builds the chain from the signature's own certificates only.
    const std::string chainPath = pki_.Path("chain.pem");
    WriteText(chainPath, ReadText(pki_.Root().certificatePath) + ReadText(pki_.Authority().certificatePath) +
                             ReadText(pki_.Site().certificatePath));
    EXPECT_EQ(
        OpenSSLVerify(pki_, "smime", document, content, {"-certfile", operator_.certificatePath, "-CAfile", chainPath}),
        0)
        << content;
    EXPECT_EQ(content, "text\r\n");
}

TEST_F(SMIMESigningTest, FileSignaturesCoverTheBytesAsStoredAndCarryTheLists) {
    CRLStore store;
    const AutoX509CRL list = pki_.Revoke(pki_.Site(), {});
    AutoX509CRLStack lists;
    lists.Push(list);
    const std::string input = pki_.Path("input.txt");
    WriteText(input, "VNT Revocation Information.");
    const std::string output = pki_.Path("output.txt");
    SignFileSMIME(FileLocation(input), FileLocation(output), signer_, &lists);
    const std::string document = ReadText(output);
    std::string content;
    EXPECT_EQ(OpenSSLVerify(pki_, "smime", document, content), 0);
    EXPECT_EQ(content, "VNT Revocation Information.");
    const AutoPKCS7 signature = SignatureOf(document);
    EXPECT_EQ(GetPKCS7CRLs(signature.Get()).Size(), 1u);
    const ASN1_TYPE* digest =
        PKCS7_get_signed_attribute(GetPKCS7SignerInfo(signature.Get(), 0), NID_pkcs9_messageDigest);
    ASSERT_NE(digest, nullptr);
    const HashValue expected = ComputeHash(ConstData("VNT Revocation Information."), GetSHA1Digest());
    EXPECT_EQ(HashValue(ConstData(ASN1_STRING_get0_data(digest->value.octet_string),
                                  static_cast<std::size_t>(ASN1_STRING_length(digest->value.octet_string))))
                  .ToHex(),
              expected.ToHex());
    EXPECT_EQ(PKCS7_get_signed_attribute(GetPKCS7SignerInfo(signature.Get(), 0),
                                         GetPrivateObjectNID(PrivateObject::IntendedSite)),
              nullptr);
}

TEST_F(SMIMESigningTest, LinesToFileSignTheCanonicalText) {
    const std::string output = pki_.Path("lines.txt");
    SignLinesToFile(ConstData("MIME-Version: 1.0\nX-A: b\n\nbody"), FileLocation(output), signer_, nullptr);
    std::string content;
    EXPECT_EQ(OpenSSLVerify(pki_, "cms", ReadText(output), content), 0);
    EXPECT_EQ(content, "MIME-Version: 1.0\r\nX-A: b\r\n\r\nbody\r\n");
}

TEST_F(SMIMESigningTest, SHA256IsAChoice) {
    signer_.digest = FindSigningDigest(ConstData("SHA256"));
    ASSERT_NE(signer_.digest, nullptr);
    EXPECT_EQ(FindSigningDigest(ConstData("md5")), nullptr);
    const std::string document = SignTextSMIME(ConstData("text\n"), signer_, ConstData("actionsite"));
    EXPECT_NE(document.find("micalg=\"sha-256\""), std::string::npos);
    std::string content;
    EXPECT_EQ(OpenSSLVerify(pki_, "smime", document, content), 0);
    EXPECT_TRUE(TrustVerifies(document, content));
}

TEST_F(SMIMESigningTest, RefusalsBeforeAnythingIsWritten) {
    const CommandLinePKI::Identity other = pki_.MakeOperator("Other", "Operator", 8, "other");
    const AutoEVPKey otherKey = KeyOf(other);
    SMIMESigner mismatched = signer_;
    mismatched.key = otherKey.Get();
    EXPECT_THROW(SignTextSMIME(ConstData("x"), mismatched, ConstData("actionsite")), CertificateDoesNotMatchPrivateKey);
    const std::string output = pki_.Path("never.txt");
    EXPECT_THROW(SignLinesToFile(ConstData("x"), FileLocation(output), mismatched, nullptr),
                 CertificateDoesNotMatchPrivateKey);
    EXPECT_TRUE(ReadText(output).empty());
    SMIMESigner none;
    try {
        SignTextSMIME(ConstData("x"), none, ConstData("actionsite"));
        ADD_FAILURE() << "no certificate";
    } catch (const ExceptionPL& failure) {
        EXPECT_STREQ(failure.what(), "Could not find public keys in signing certificate.");
    }
    EXPECT_EQ(ERR_peek_error(), 0u) << "every failure leaves an empty error queue";
}

}  // namespace
