/*
 * Issues operator certificates with the tool and checks them against a test PKI built for each
 * test. One group of checks covers the issued profile and its chain, using the openssl command
 * line as a second opinion. The others cover how a database name is recovered from a certificate,
 * how certificates are written, read back and compared, and how an operator's certificate is found
 * in a stack or matched to a held one. The tests share one fixture, whose site certificate and key
 * act as the issuer throughout.
 */
#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Signing/SMIMESigning.h"
#include "Sharewell/Trust/MastheadOperatorList.h"
#include "Windows/Certificates/CertificateFiles.h"
#include "Windows/Certificates/CertificatesTestSupport.h"
#include "Windows/Certificates/OperatorCertificateLookups.h"
#include "Windows/Certificates/OperatorCertificateLookupsInternal.h"
#include "Windows/Certificates/OperatorCertificates.h"

namespace {

using certificates_test::ChainFile;
using certificates_test::KeyOf;
using certificates_test::ReadText;
using certificates_test::ValiditySeconds;
using certificates_test::WritePEM;

// Renders each subject entry as short name, "=", value, in the order the certificate holds them.
// Comparing the whole vector therefore also catches a missing, extra or reordered entry. The
// length comes from the ASN1_STRING, so the value need not end in a null byte.
std::vector<std::string> SubjectEntries(const X509* certificate) {
    std::vector<std::string> entries;
    const X509_NAME* name = X509_get_subject_name(certificate);
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        const ASN1_STRING* value = X509_NAME_ENTRY_get_data(entry);
        entries.push_back(std::string(OBJ_nid2sn(OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)))) + "=" +
                          std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                                      static_cast<std::size_t>(ASN1_STRING_length(value))));
    }
    return entries;
}

class OperatorCertificatesTest : public ::testing::Test {
protected:
    // Reads pki_ while building siteKey_, so pki_ has to stay declared before it: members are
    // built in declaration order.
    OperatorCertificatesTest() : siteKey_(KeyOf(pki_.Site())) {}

    // Issues from the site certificate and passes no digest, so the configured signing digest is
    // used.
    AutoX509 Issue(const std::string& database, const std::string& name, bool administrator, std::int32_t serial,
                   EVP_PKEY* key) {
        return CreateOperatorCertificate(ConstData(database), ConstData(name), administrator, serial, key,
                                         pki_.Site().certificate.Get(), siteKey_.Get());
    }

    CommandLinePKI pki_;
    AutoEVPKey siteKey_;
};

TEST_F(OperatorCertificatesTest, TheProfileAndItsChain) {
    // One key pair serves both cases, since only the Type entry is meant to differ between them.
    const AutoEVPKey key = CreatePrivateKey(2048);
    struct Case {
        bool administrator;
        const char* type;
    };
    for (const Case& test : {Case{true, "name=Type:Administrator"}, Case{false, "name=Type:Operator"}}) {
        const AutoX509 certificate = Issue("jdoe", "Jane Doe", test.administrator, 7, key.Get());
        EXPECT_EQ(SubjectEntries(certificate.Get()),
                  (std::vector<std::string>{"CN=Jane Doe", test.type, "name=DBName:jdoe"}));
        // The version field counts from zero, so 2 means X.509 version 3, the version that allows
        // extensions.
        EXPECT_EQ(X509_get_version(certificate.Get()), 2);
        EXPECT_EQ(GetCertificateSerialNumber(certificate.Get()), 7u);
        // Ten years here are 3650 days of 86400 seconds, or 315360000; leap days are not added.
        EXPECT_EQ(ValiditySeconds(certificate.Get()), 315360000L);
        EXPECT_EQ(X509_get_ext_count(certificate.Get()), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(X509_EXTENSION_get_critical(X509_get_ext(certificate.Get(), i)), 0);
        EXPECT_EQ(X509_get_signature_nid(certificate.Get()), NID_ecdsa_with_SHA1) << "the site key signs with SHA-1";
        EXPECT_EQ(X509_check_ca(certificate.Get()), 0);
        std::string output;
        // Exit status 0 means openssl built the chain from site to root and accepts the
        // certificate for S/MIME signing. On failure its output is printed with the assertion.
        EXPECT_EQ(RunProgram({"openssl", "verify", "-purpose", "smimesign", "-CAfile", ChainFile(pki_),
                              WritePEM(pki_, "operator.pem", certificate.Get())},
                             output),
                  0)
            << output;
    }
    // Issuing must leave nothing on OpenSSL's error queue, where a later call could take an old
    // entry for its own failure.
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(OperatorCertificatesTest, TheDatabaseNameFromTheEntryOrTheMastheadList) {
    // Only the key of this operator is used. Its serial number 99 plays no part, because the
    // certificates under test get their own numbers, 7 and 8.
    const AutoEVPKey key = KeyOf(pki_.MakeOperator("Key", "Operator", 99, "key"));
    // The list knows one operator, sequence number 7 with database name "jane". A result of "jane"
    // can therefore only come from the list, and "jdoe" only from the certificate's own entry.
    const MastheadOperatorList operators =
        MastheadOperatorList::Parse(ConstData("version=2\r\n:seq=7:cn=Jane:type=Operator:dbname=jane:actions=Enable:"
                                              "dbis=false:\r\n"));
    X509* site = pki_.Site().certificate.Get();
    EXPECT_EQ(GetOperatorDatabaseName(Issue("jdoe", "Jane", false, 7, key.Get()).Get(), operators, site), "jdoe");
    EXPECT_EQ(GetOperatorDatabaseName(Issue("", "Jane", false, 7, key.Get()).Get(), operators, site), "jane")
        << "an empty entry falls back to the masthead's list";
    EXPECT_EQ(GetOperatorDatabaseName(Issue("", "Jane", false, 8, key.Get()).Get(), operators, site), std::nullopt)
        << "no operator of that sequence number";
    // Has the listed serial number 7 and no DBName entry, but the authority as issuer. Without the
    // issuer check the fallback would match number 7 and return "jane".
    const CommandLinePKI::Identity foreign = pki_.MakeCertificate(
        "foreign", "/CN=Jane/name=Type:Operator", &pki_.Authority(), 7, {"basicConstraints = CA:FALSE"});
    EXPECT_EQ(GetOperatorDatabaseName(foreign.certificate.Get(), operators, site), std::nullopt)
        << "issued by another certificate";
}

TEST_F(OperatorCertificatesTest, CertificateTextsAndIdentity) {
    const AutoEVPKey key = KeyOf(pki_.MakeOperator("Key", "Operator", 99, "key"));
    const AutoX509 first = Issue("jane", "Jane", false, 7, key.Get());
    const std::string text = X509ToText(first.Get());
    EXPECT_NE(text.find("Certificate:"), std::string::npos);
    EXPECT_NE(text.find("Public Key Algorithm"), std::string::npos);
    EXPECT_NE(text.find("-----BEGIN CERTIFICATE-----"), std::string::npos);
    const std::string path = pki_.Path("written.pem");
    WriteX509File(first.Get(), FileLocation(path));
    // The file holds exactly the text form, readable dump and PEM block together, and the next
    // check shows that the reader finds the certificate in it.
    EXPECT_EQ(ReadText(path), text);
    EXPECT_TRUE(SameCertificateIdentity(first.Get(), ReadX509File(FileLocation(path)).Get()));

    // The three near misses change one thing each: the key, the serial number (8 for 7), then the
    // common name (Jim for Jane). Each alone must be enough to make the identity differ.
    const AutoEVPKey otherKey = KeyOf(pki_.MakeOperator("Other", "Operator", 98, "other"));
    EXPECT_FALSE(SameCertificateIdentity(first.Get(), Issue("jane", "Jane", false, 7, otherKey.Get()).Get()))
        << "same names and number, another key";
    EXPECT_FALSE(SameCertificateIdentity(first.Get(), Issue("jane", "Jane", false, 8, key.Get()).Get()));
    EXPECT_FALSE(SameCertificateIdentity(first.Get(), Issue("jane", "Jim", false, 7, key.Get()).Get()));
}

TEST_F(OperatorCertificatesTest, IdentityLookups) {
    const CommandLinePKI::Identity jane = pki_.MakeOperator("Jane", "Operator", 7, "jane");
    const CommandLinePKI::Identity bob = pki_.MakeOperator("Bob", "Operator", 8, "bob");
    X509* site = pki_.Site().certificate.Get();
    // Jane comes last on purpose, so the search has to pass over the authority and Bob, whose
    // subjects are not hers.
    AutoX509Stack stack = pki_.Stack({&pki_.Authority(), &bob, &jane});
    // Compares pointers: the lookup hands back the very object in the stack, not an equal copy.
    EXPECT_EQ(FindIdentityCertificate(stack, site, jane.certificate.Get()).Get(), jane.certificate.Get());
    EXPECT_EQ(GetIdentityCertificateSerial(stack, site, jane.certificate.Get()), 7u);
    const AutoX509Stack others = pki_.Stack({&bob, &pki_.Authority()});
    EXPECT_THROW(FindIdentityCertificate(others, site, jane.certificate.Get()), CouldNotFindIdentityCertificate);
    // The same failed search that throws above is reported here as serial number 0.
    EXPECT_EQ(GetIdentityCertificateSerial(others, site, jane.certificate.Get()), 0u);
    EXPECT_THROW(FindIdentityCertificate(stack, pki_.Authority().certificate.Get(), jane.certificate.Get()),
                 CouldNotFindIdentityCertificate)
        << "another issuer";

    // Jane's certificate plays the administrator's and Bob's the ordinary one. The matches below
    // are by pointer, so copying these holders must keep pointing at the same certificate object.
    OperatorCertificateHolder holder{jane.certificate, bob.certificate};
    OperatorCertificateMap recorded{{"jane", jane.certificate}, {"bob", bob.certificate}};
    EXPECT_TRUE(IsRecordedOperatorCertificate({"jane", "Administrator"}, recorded, holder));
    EXPECT_TRUE(IsRecordedOperatorCertificate({"bob", "Operator"}, recorded, holder));
    EXPECT_FALSE(IsRecordedOperatorCertificate({"bob", "Administrator"}, recorded, holder))
        << "an administrator recorded with the ordinary certificate";
    // A missing name is looked up as the empty string, which the map does not contain.
    EXPECT_FALSE(IsRecordedOperatorCertificate({std::nullopt, "Operator"}, recorded, holder));
    // Jane is recorded, but an empty holder has no certificate to match hers.
    EXPECT_FALSE(IsRecordedOperatorCertificate({"jane", "Operator"}, recorded, OperatorCertificateHolder{}));
}

}  // namespace
