/*
 * Runs the signing functions against a test database, with a certificate authority and signatures
 * made by the openssl command line. The tests cover a signature that still verifies after a round
 * trip through the database, a signer whom verification refuses, and certificates given for the
 * wrong kind of site. The fixture captures critical log lines, because a failed requirement shows
 * up there and not as an exception.
 */
#include "Database/Queries/Signing/ObjectSigning.h"

#include <gtest/gtest.h>

#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/Sites/Certificates.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"

namespace {

// Supplies what each signing test shares: the captured log, the test certificates and a masthead,
// which is loaded after the base class has set up the database.
class ObjectSigningTest : public QueryDatabaseTest {
protected:
    ObjectSigningTest()
        : registration_(std::make_unique<CapturingLogWriter>(lines_, std::initializer_list<std::string>{"critical"})) {}

    void SetUp() override {
        QueryDatabaseTest::SetUp();
        masthead_ = pki_.LoadMasthead(pki_.MakeMastheadText("http://server:52311/cgi-bin/vngather.exe/actionsite", {}));
    }

    // Signs with the openssl command line as the identity, the text in
    // canonical form as the administration tool signs it.
    ObjectSigner SignerOf(const CommandLinePKI::Identity& identity) {
        ObjectSigner signer;
        // The lambda keeps a reference to `identity` and to the fixture, so the identity must
        // outlive the signer. It ignores the certificate, key, extra certificates, tag and flags
        // it is passed and signs as the captured identity.
        signer.sign = [this, &identity](ConstData text, X509*, EVP_PKEY*, const AutoX509Stack*, ConstData, unsigned) {
            std::string canonical;
            // Puts a carriage return before each line feed: "a\nb" becomes "a\r\nb". A text that
            // already has "\r\n" would end up with "\r\r\n", so callers pass plain line feeds.
            for (char c : text.view()) {
                if (c == '\n') canonical += '\r';
                canonical += c;
            }
            return pki_.Sign(canonical, identity);
        };
        // These are plain pointers into holders owned by the identity and by pki_, so both must
        // stay alive while the signer is in use.
        signer.certificate = identity.certificate.Get();
        signer.issuer = pki_.Site().certificate.Get();
        return signer;
    }

    // Declared before registration_, whose log writer is given lines_ in the constructor. Members
    // are destroyed in reverse order, so the lines outlive the registration.
    CapturedLines lines_;
    LogWriterRegistration registration_;
    CommandLinePKI pki_;
    MastheadItem masthead_;
};

TEST_F(ObjectSigningTest, ASignedObjectVerifiesFromTheDatabase) {
    const CommandLinePKI::Identity admin = pki_.MakeOperator("Admin", "Administrator", 1, "admin");
    DatabaseObject object(
        CPropertiesRow(kActionSiteName, 60, false, ManyVersion(), 0, ZonedTime(), "admin", 5, "Disk space"));
    object.SetFieldText("Relevance", "exists drive \"C:\" whose (free space of it > 100)");
    SMIMEFields fields;
    SignObject(*connection_, object, fields, "body of the signed text", PropagationSite::MasterActionSite(),
               SignerOf(admin), masthead_);
    // SignObject changes the object in memory and writes certificate rows only; the object itself
    // reaches the database here.
    CreateObject(*connection_, object);

    const DatabaseObject stored = LoadObject(*connection_, kActionSiteName, 60, false);
    CertificateStoreCollection collection;
    GetCertificateStoreCollection(*connection_, collection);
    // Two certificates are expected: the signer's and its issuer's, both recorded for the master
    // action site by SignObject.
    EXPECT_EQ(collection.at(PropagationSite::MasterActionSite())->Size(), 2u);
    // Verifies fields rebuilt from the stored object with certificates read from the database, so
    // nothing left in memory by the signing can help it pass.
    EXPECT_TRUE(SMIMEFields(stored).Verify(masthead_, collection, false, GetNullLineReceiver()));
    EXPECT_EQ(fields.GetSignedText(), stored.GetFieldText("SMIME"));
    EXPECT_TRUE(lines_.Lines().empty());
}

TEST_F(ObjectSigningTest, AnUnauthorizedSignerIsRefusedBeforeTheFieldIsSet) {
    const CommandLinePKI::Identity jane = pki_.MakeOperator("Jane", "Operator", 7, "jane");
    DatabaseObject object(CPropertiesRow(kActionSiteName, 61, false, ManyVersion(), 0, ZonedTime(), "jane", 5, "x"));
    SMIMEFields fields;
    EXPECT_THROW(SignObject(*connection_, object, fields, "text", PropagationSite::MasterActionSite(), SignerOf(jane),
                            masthead_),
                 NoAuthorizedSignature);
    // Verify throws before SetFieldText is reached, so the object stays unsigned although `fields`
    // already holds the signed text.
    EXPECT_FALSE(object.HasField("SMIME"));
}

TEST_F(ObjectSigningTest, CustomSiteCertificatesOnlyForCustomSites) {
    const CommandLinePKI::Identity admin = pki_.MakeOperator("Admin", "Administrator", 1, "admin");
    DatabaseObject object(CPropertiesRow(kActionSiteName, 62, false, ManyVersion(), 0, ZonedTime(), "admin", 5, "x"));
    ObjectSigner signer = SignerOf(admin);
    // An empty stack is enough: the requirement compares the pointer with null and does not look
    // at the size. Here IsCustomSite() is false and the pointer test is true, so the two sides
    // differ.
    const AutoX509Stack roles;
    signer.customSiteCertificates = &roles;
    SMIMEFields fields;
    SignObject(*connection_, object, fields, "text", PropagationSite::MasterActionSite(), signer, masthead_);
    // Flushes the log first so that the line is there to be counted.
    LogManager::Instance().Flush();
    EXPECT_EQ(lines_.Lines().size(), 1u) << "reported, and signed all the same";
    EXPECT_TRUE(object.HasField("SMIME"));
}

}  // namespace
