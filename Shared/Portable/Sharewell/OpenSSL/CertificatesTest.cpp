/*
 * Exercises the certificate readers, encoders, comparisons and subject queries on certificates
 * generated for each test, along with the stack holder and the exceptions of the neighbouring CRL,
 * PKCS7 and chain code. Most tests fill a CertificateFields, make an identity from it and compare
 * what the functions report with those fields. Several also check that OpenSSL's error queue is
 * empty afterwards, since a leftover entry could be blamed on a later call.
 */
#include <gtest/gtest.h>

#include <openssl/err.h>

#include <functional>
#include <string>

#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/CertificatesInternal.h"
#include "Sharewell/OpenSSL/ChainVerification.h"
#include "Sharewell/OpenSSL/DEREncoding.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/PKCS7Signature.h"
#include "Sharewell/OpenSSL/Revocation.h"
#include "Sharewell/OpenSSL/TestPKI.h"
#include "Sharewell/Pipeline/Base64Decoder.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// Two calls with equal fields still give certificates with different keys, which
// NamesCompareEntryByEntry relies on.
TestIdentity MakeWith(const CertificateFields& fields) { return MakeTestIdentity(fields, nullptr); }

TEST(OpenSSLCertificates, ReadsPEMFilesAndRefusesOthers) {
    test_support::TemporaryFolder folder;
    CertificateFields fields;
    fields.commonName = "First";
    const TestIdentity first = MakeWith(fields);
    fields.commonName = "Second";
    const TestIdentity second = MakeWith(fields);
    // The leading line shows that text before the first block is skipped, and the two blocks that
    // ReadX509File takes the first while ReadX509FileCertificates takes both.
    folder.Write("two.pem", "leading text\n" + CertificateToPEM(first.certificate.Get()) +
                                CertificateToPEM(second.certificate.Get()));
    // The markers are well formed but the body is not, so the reader gets as far as decoding
    // before it fails.
    folder.Write("garbage.pem", "-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n");
    folder.Write("der.cer", EncodeX509DER(first.certificate.Get()));

    const AutoX509 read = ReadX509File(folder.Path("two.pem"));
    EXPECT_TRUE(SameCertificate(read.Get(), first.certificate.Get()));
    EXPECT_EQ(ReadX509FileCertificates(folder.Path("two.pem")).Size(), 2u);
    EXPECT_EQ(ReadX509FileCertificates(folder.Path("der.cer")).Size(), 1u);

    // The three names fail in different ways: a block that does not decode, a file that does not
    // exist, and a DER file that the other reader has just accepted.
    for (const char* name : {"garbage.pem", "missing.pem", "der.cer"}) {
        SCOPED_TRACE(name);
        try {
            ReadX509File(folder.Path(name));
            ADD_FAILURE() << "no exception";
        } catch (const ReadX509FileFailed& failure) {
            EXPECT_STREQ(failure.what(), "ReadX509File failed");
        }
        EXPECT_EQ(ERR_peek_error(), 0u);
    }
}

TEST(OpenSSLCertificates, DERAndBase64RoundTrip) {
    CertificateFields fields;
    fields.commonName = "Round";
    const TestIdentity identity = MakeWith(fields);
    const std::string der = EncodeX509DER(identity.certificate.Get());
    EXPECT_TRUE(SameCertificate(CreateX509FromDER(der).Get(), identity.certificate.Get()));
    std::string pem = CertificateToPEM(identity.certificate.Get());
    // Cuts off the BEGIN line and everything from the END line on. The remaining base64 keeps its
    // line breaks, so the decoder has to cope with them.
    pem = pem.substr(pem.find('\n') + 1);
    pem = pem.substr(0, pem.find("-----END"));
    EXPECT_TRUE(SameCertificate(CreateX509FromBase64(pem).Get(), identity.certificate.Get()));
    // One byte too many is refused as firmly as an encoding cut in half.
    EXPECT_THROW(CreateX509FromDER(der + "x"), CreateX509Failed);
    EXPECT_THROW(CreateX509FromDER(der.substr(0, der.size() / 2)), CreateX509Failed);
}

TEST(OpenSSLCertificates, DERIsAppendedToAGrowableBuffer) {
    const TestIdentity identity = MakeWith(CertificateFields{});
    const std::string der = EncodeX509DER(identity.certificate.Get());
    struct Case {
        std::size_t storage;
        bool onHeap;
    };
    // Room for the encoding after the prefix, exactly; one byte short; none.
    const Case cases[] = {{der.size() + 3, false}, {der.size() + 2, true}, {0, true}};
    for (const Case& c : cases) {
        std::string storage(c.storage, '.');
        GrowableByteBuffer buffer(MutableData(storage.data(), storage.size()));
        buffer.Write("pre");
        ASSERT_TRUE(AppendDER(buffer, identity.certificate.Get(), i2d_X509)) << c.storage;
        EXPECT_EQ(buffer.IsOnHeap(), c.onHeap) << c.storage;
        // The prefix must survive the move to the heap, not just the encoding written after it.
        EXPECT_EQ(buffer.GetWritten().ToString(), "pre" + der) << c.storage;
    }
    char storage[8];
    GrowableByteBuffer buffer(MutableData(storage, sizeof storage));
    // Stands in for an i2d function that fails. AppendDER has to report the failure and leave the
    // buffer as empty as it was.
    int (*refuse)(const X509*, unsigned char**) = [](const X509*, unsigned char**) { return -1; };
    EXPECT_FALSE(AppendDER(buffer, identity.certificate.Get(), refuse));
    EXPECT_EQ(buffer.GetWrittenSize(), 0u);
}

TEST(OpenSSLCertificates, SerialNumbersAreKeptOnlyWhenPositiveAndWithin32Bits) {
    // The rows sit on both sides of the limits: 7FFFFFFF and 80000000 show that the top bit is not
    // taken for a sign, FFFFFFFF is the last value kept and 100000000 the first one dropped. The
    // last row fits in 64 bits but not in 32.
    const struct {
        const char* hex;
        std::uint32_t expected;
    } cases[] = {
        {"1", 1},
        {"7", 7},
        {"7FFFFFFF", 0x7FFFFFFF},
        {"80000000", 0x80000000u},
        {"FFFFFFFF", 0xFFFFFFFFu},
        {"100000000", 0},
        {"0", 0},
        {"-5", 0},
        {"123456789ABCDEF0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        CertificateFields fields;
        fields.commonName = "Serial";
        fields.serialHex = c.hex;
        const TestIdentity identity = MakeWith(fields);
        EXPECT_EQ(GetCertificateSerialNumber(identity.certificate.Get()), c.expected);
        // Matters most for "-5", where OpenSSL's conversion itself fails and the function has to
        // clear the entry.
        EXPECT_EQ(ERR_peek_error(), 0u);
    }
    EXPECT_EQ(GetCertificateSerialNumber(nullptr), 0u);
}

TEST(OpenSSLCertificates, FingerprintIsTheDigestOfTheEncoding) {
    CertificateFields fields;
    fields.commonName = "Print";
    const TestIdentity identity = MakeWith(fields);
    const HashValue fingerprint = GetCertificateSHA1Hash(identity.certificate.Get());
    EXPECT_EQ(fingerprint.GetSize(), 20u);
    // Hashing the DER bytes separately must give the same value, which ties the fingerprint to the
    // whole encoding.
    EXPECT_TRUE(fingerprint.Equals(ComputeHash(EncodeX509DER(identity.certificate.Get()), GetSHA1Digest())));
}

TEST(OpenSSLCertificates, SubjectEntriesAndNameAttributes) {
    CertificateFields fields;
    fields.commonName = "Site One";
    fields.organization = "Example Org";
    fields.email = "site@example.com";
    // "Server:" appears twice, with another attribute between, so the lookup has to return the
    // first match while the full list still counts three.
    fields.nameAttributes = {"Server:host.example", "GatherURL:http://host.example:52311/x", "Server:second"};
    const TestIdentity identity = MakeWith(fields);
    X509* certificate = identity.certificate.Get();
    EXPECT_EQ(CertificateSubjectEntry(certificate, 13), "Site One");
    EXPECT_EQ(CertificateSubjectEntry(certificate, 17), "Example Org");
    EXPECT_EQ(CertificateSubjectEntry(certificate, 48), "site@example.com");
    EXPECT_EQ(CertificateSubjectEntry(certificate, 3), "");  // no surname
    EXPECT_EQ(CertificateNameAttribute(certificate, "Server:"), "host.example");
    EXPECT_EQ(CertificateNameAttribute(certificate, "GatherURL:"), "http://host.example:52311/x");
    // A missing attribute and a null certificate both give empty text, not an exception.
    EXPECT_EQ(CertificateNameAttribute(certificate, "Type:"), "");
    EXPECT_EQ(CertificateNameAttribute(nullptr, "Server:"), "");
    EXPECT_EQ(CertificateNameAttributes(certificate).size(), 3u);
}

TEST(OpenSSLCertificates, AdministratorTestsReadTheFirstTypeAttribute) {
    // The two answers differ only for a bare "Type:". The other rows show that the text must match
    // exactly, including its case and its end, and that the first "Type:" attribute decides even
    // when a later one says otherwise.
    const struct {
        std::vector<std::string> attributes;
        bool administrator;
        bool untypedOrAdministrator;
    } cases[] = {
        {{}, true, true},
        {{"GatherURL:x"}, true, true},
        {{"Type:Administrator"}, true, true},
        {{"Type:"}, true, false},
        {{"Type:Operator"}, false, false},
        {{"Type:AdministratorX"}, false, false},
        {{"Type:administrator"}, false, false},
        {{"Type:Operator", "Type:Administrator"}, false, false},
        {{"Type:Administrator", "Type:Operator"}, true, true},
    };
    for (const auto& c : cases) {
        CertificateFields fields;
        fields.commonName = "Typed";
        fields.nameAttributes = c.attributes;
        const TestIdentity identity = MakeWith(fields);
        SCOPED_TRACE(c.attributes.empty() ? "(none)" : c.attributes.front());
        EXPECT_EQ(IsAdministratorCertificate(identity.certificate.Get()), c.administrator);
        EXPECT_EQ(IsUntypedOrAdministratorCertificate(identity.certificate.Get()), c.untypedOrAdministrator);
    }
}

TEST(OpenSSLCertificates, NamesCompareEntryByEntry) {
    CertificateFields fields;
    fields.commonName = "Same";
    fields.organization = "Org";
    const TestIdentity a = MakeWith(fields);
    const TestIdentity b = MakeWith(fields);
    // Only the organization changes, so the entry counts stay equal and the difference has to be
    // found in a value.
    fields.organization = "Other";
    const TestIdentity c = MakeWith(fields);
    EXPECT_EQ(
        CompareCertificateNames(X509_get_subject_name(a.certificate.Get()), X509_get_subject_name(b.certificate.Get())),
        0);
    EXPECT_NE(
        CompareCertificateNames(X509_get_subject_name(a.certificate.Get()), X509_get_subject_name(c.certificate.Get())),
        0);
    // Setting the issuer name changes what the certificate names as its issuer.
    AutoX509 copy(X509_dup(a.certificate.Get()));
    // The issuer name is set on a duplicate, so the certificate it was copied from keeps its own.
    SetX509IssuerName(copy.Get(), X509_get_subject_name(c.certificate.Get()));
    EXPECT_EQ(CompareCertificateNames(X509_get_issuer_name(copy.Get()), X509_get_subject_name(c.certificate.Get())), 0);
    // A changed issuer name leaves the key alone, so the copy still shares it. The second check is
    // the reverse: equal subject names do not make equal keys.
    EXPECT_TRUE(CertificatesSharePublicKey(a.certificate.Get(), copy.Get()));
    EXPECT_FALSE(CertificatesSharePublicKey(a.certificate.Get(), b.certificate.Get()));
}

TEST(OpenSSLCertificates, StacksHoldTheirOwnReferences) {
    CertificateFields fields;
    fields.commonName = "Stacked";
    AutoX509Stack stack;
    {
        const TestIdentity identity = MakeWith(fields);
        stack.Push(identity.certificate);
        // The certificate is already in the stack, so PushUnique reports that it added nothing,
        // and the size below stays 1.
        EXPECT_FALSE(stack.PushUnique(identity.certificate.Get()));
    }
    // The identity is gone; the stack's reference keeps the certificate.
    ASSERT_EQ(stack.Size(), 1u);
    EXPECT_EQ(CertificateCommonName(stack.At(0)), "Stacked");
    // The duplicate has to hold references of its own, or clearing the first stack would leave it
    // with a freed certificate.
    AutoX509Stack copy = stack.Duplicate();
    stack.Clear();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(CertificateCommonName(copy.At(0)), "Stacked");
    // An index past the end gives null.
    EXPECT_EQ(copy.At(5), nullptr);
    // The cast selects the overload for a raw pointer, as Push also takes a holder.
    EXPECT_THROW(copy.Push(static_cast<X509*>(nullptr)), PushX509Failed);
}

// Every OpenSSL failure comes out as its own exception, with OpenSSL's error
// queue left empty.
TEST(OpenSSLCertificates, FailuresMapToTheirExceptionsWithTheQueueCleared) {
    CertificateFields fields;
    fields.commonName = "Lonely";
    const TestIdentity lonely = MakeWith(fields);
    TrustedCertificateStore store;
    fields.commonName = "Unrelated";
    // An unrelated certificate gives the store some content, so the "untrusted" case fails because
    // no chain can be built and not because the store is empty.
    store.AddCertificate(MakeWith(fields).certificate.Get());

    // Each row pairs a call that must fail with a test for its exception type. The DER rows start
    // with a SEQUENCE tag and a length of 3, followed by bytes that do not form the expected
    // structure, so the parser fails inside it.
    const struct {
        const char* name;
        std::function<void()> call;
        std::function<bool(const std::exception&)> isExpected;
    } cases[] = {
        {"x509 der", [] { CreateX509FromDER("\x30\x03garbage"); },
         [](const std::exception& e) { return dynamic_cast<const CreateX509Failed*>(&e) != nullptr; }},
        {"crl der", [] { CreateX509CRLFromDER("\x30\x03garbage"); },
         [](const std::exception& e) { return dynamic_cast<const ReadX509_CRLFailed*>(&e) != nullptr; }},
        {"pkcs7 der", [] { ReadPKCS7FromDER("\x30\x03garbage"); },
         [](const std::exception& e) { return dynamic_cast<const ReadPKCS7Failed*>(&e) != nullptr; }},
        {"no store", [&] { VerifyCertificateChain(nullptr, lonely.certificate.Get(), nullptr); },
         [](const std::exception& e) { return dynamic_cast<const NoTrustedCertificates*>(&e) != nullptr; }},
        {"untrusted", [&] { VerifyCertificateChain(store.GetStore(), lonely.certificate.Get(), nullptr); },
         [](const std::exception& e) { return dynamic_cast<const CertificateChainDoesNotVerify*>(&e) != nullptr; }},
        {"push null", [] { AutoX509Stack().Push(static_cast<X509*>(nullptr)); },
         [](const std::exception& e) { return dynamic_cast<const PushX509Failed*>(&e) != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& failure) {
            EXPECT_TRUE(c.isExpected(failure)) << failure.what();
        }
        EXPECT_EQ(ERR_peek_error(), 0u);
    }
}

}  // namespace
