#include "Sharewell/Signing/CertificateBuilding.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "Sharewell/Signing/CertificateBuildingInternal.h"
#include "Sharewell/Signing/CertificateSetEncoding.h"
#include "Sharewell/Signing/CertificateSetEncodingInternal.h"
#include "Sharewell/Signing/KeysAndBIOs.h"
#include "Sharewell/Signing/SigningErrors.h"
#include "Sharewell/Signing/SigningTestSupport.h"

namespace {

TEST(CertificateBuilding, KeyUsageOfAMask) {
    struct Case {
        std::uint32_t mask;
        std::vector<int> bits;
    };
    for (const Case& test : {Case{0, {}}, Case{1u | 32u, {0, 5}}}) {
        const AutoX509Extension extension = MakeKeyUsageExtension(test.mask);
        EXPECT_EQ(X509_EXTENSION_get_critical(extension.Get()), 1);
        auto* bits = static_cast<ASN1_BIT_STRING*>(X509V3_EXT_d2i(extension.Get()));
        ASSERT_NE(bits, nullptr);
        std::vector<int> set;
        for (int n = 0; n < 32; ++n) {
            if (ASN1_BIT_STRING_get_bit(bits, n)) set.push_back(n);
        }
        ASN1_BIT_STRING_free(bits);
        EXPECT_EQ(set, test.bits);
    }
}

TEST(CertificateBuilding, IntegersAndSerialNumbers) {
    const AutoASN1Integer negative = MakeASN1Integer(static_cast<std::int32_t>(0x80000001u));
    EXPECT_LT(ASN1_INTEGER_get(negative.Get()), 0);
    for (int i = 0; i < 20; ++i) {
        const AutoASN1Integer serial = MakeRandomSerialNumber();
        const long value = ASN1_INTEGER_get(serial.Get());
        EXPECT_GT(value, 0);
        EXPECT_LE(value, 0x7FFFFFFFL);
    }
}

TEST(CertificateBuilding, CertificateSetsAreOrderFree) {
    CommandLinePKI pki;
    EXPECT_EQ(WriteX509Stack(AutoX509Stack().Get()), std::string("\xA1\x00", 2));
    EXPECT_TRUE(ReadX509Stack(ConstData(std::string("\xA1\x00", 2))).IsEmpty());
    const AutoX509Stack forward = pki.Stack({&pki.Root(), &pki.Authority(), &pki.Site()});
    const AutoX509Stack backward = pki.Stack({&pki.Site(), &pki.Root(), &pki.Authority()});
    const std::string bytes = WriteX509Stack(forward.Get());
    EXPECT_EQ(bytes, WriteX509Stack(backward.Get()));
    const AutoX509Stack read = ReadX509Stack(ConstData(bytes));
    ASSERT_EQ(read.Size(), 3u);
    for (const X509* certificate : {pki.Root().certificate.Get(), pki.Site().certificate.Get()}) {
        EXPECT_TRUE(read.Contains(certificate));
    }
    const std::string path = pki.Path("CertStore.dat");
    WriteX509StackFile(forward.Get(), FileLocation(path));
    EXPECT_EQ(signing_test::ReadText(path), bytes);
    EXPECT_EQ(ReadX509StackFile(FileLocation(path)).Size(), 3u);
    for (const std::string& broken : {std::string("\xA1\x05\x30\x03", 4), bytes + "x", bytes.substr(0, 40)}) {
        EXPECT_THROW(ReadX509Stack(ConstData(broken)), ReadX509StackFailed);
    }
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(CertificateBuilding, FailuresCarryOpenSSLsReasonAndEmptyTheQueue) {
    const std::string garbage = "-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n";
    AutoBIO bio = NewMemBIO(ConstData(garbage));
    try {
        ReadPrivateKey(bio.Get(), ConstData("secret"));
        ADD_FAILURE() << "no key in the text";
    } catch (const ReadPrivateKeyFailed& failure) {
        const std::string text = failure.what();
        EXPECT_EQ(text.rfind("ReadPrivateKeyFailed: error:", 0), 0u) << text;
        EXPECT_FALSE(failure.GetOpenSSLErrors().empty());
    }
    EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
