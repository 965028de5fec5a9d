/*
 * Tests the private objects from registration to reading. Most certificates come from
 * MakeTestIdentity; the last test has the openssl command line write one, so the reader is also
 * checked against an encoding made outside this program.
 */
#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/objects.h>

#include <optional>
#include <string>

#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"
#include "Sharewell/OpenSSL/PrivateObjectsInternal.h"
#include "Sharewell/OpenSSL/TestPKI.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

TEST(OpenSSLPrivateObjects, AreCreatedOnceWithTheirNames) {
    for (PrivateObject object : {PrivateObject::CustomSiteOwner, PrivateObject::CustomSiteUser,
                                 PrivateObject::IntendedSite, PrivateObject::IndirectRevocationList}) {
        // Fetching the NID comes first because it sets OpenSSL up; before that, the lookups by
        // identifier and by name below would find nothing.
        const int nid = GetPrivateObjectNID(object);
        SCOPED_TRACE(GetPrivateObjectLongName(object));
        EXPECT_NE(nid, NID_undef);
        EXPECT_EQ(OBJ_txt2nid(GetPrivateObjectOID(object)), nid);
        EXPECT_EQ(OBJ_ln2nid(GetPrivateObjectLongName(object)), nid);
        EXPECT_EQ(GetPrivateObjectNID(object), nid);
    }
    // The loop compares the table only with what was registered from it, so a changed name would
    // pass there. These literals pin the names.
    EXPECT_STREQ(GetPrivateObjectLongName(PrivateObject::IntendedSite), "VNT Intended Site");
    EXPECT_STREQ(GetPrivateObjectLongName(PrivateObject::CustomSiteOwner), "VNT Custom Site Owner");
    EXPECT_STREQ(GetPrivateObjectLongName(PrivateObject::CustomSiteUser), "VNT Custom Site User");
    EXPECT_STREQ(GetPrivateObjectLongName(PrivateObject::IndirectRevocationList), "VNT Indirect Revocation List");
}

TEST(OpenSSLPrivateObjects, IntendedSiteCheck) {
    CertificateFields fields;
    fields.commonName = "Intended";
    fields.privateExtensions = {{PrivateObject::IntendedSite, "actionsite"}};
    const TestIdentity marked = MakeTestIdentity(fields, nullptr);
    // The second identity is made from the same fields without the extension, so differing
    // outcomes come from the extension.
    fields.privateExtensions.clear();
    const TestIdentity plain = MakeTestIdentity(fields, nullptr);

    // One outcome for each exception type, plus passing. The cases cross a marked and a plain
    // certificate with the required flag: a present extension is compared even when optional, an
    // empty site name does not match "actionsite", and a plain certificate fails only when the
    // extension is required.
    enum class Outcome { Passes, DoesNotMatch, NotPresent, NoCertificate };
    const struct {
        const X509* certificate;
        const char* site;
        bool required;
        Outcome outcome;
    } cases[] = {
        {marked.certificate.Get(), "actionsite", false, Outcome::Passes},
        {marked.certificate.Get(), "actionsite", true, Outcome::Passes},
        {marked.certificate.Get(), "opsite7", false, Outcome::DoesNotMatch},
        {marked.certificate.Get(), "", false, Outcome::DoesNotMatch},
        {plain.certificate.Get(), "actionsite", false, Outcome::Passes},
        {plain.certificate.Get(), "", false, Outcome::Passes},
        {plain.certificate.Get(), "actionsite", true, Outcome::NotPresent},
        {nullptr, "actionsite", false, Outcome::NoCertificate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.site) + (c.required ? " required" : ""));
        // Stays at Passes when nothing is thrown. An exception of another type is not caught here
        // and fails the test.
        Outcome outcome = Outcome::Passes;
        try {
            CheckIntendedSite(c.site, c.required, c.certificate);
        } catch (const IntendedSiteDoesNotMatch&) {
            outcome = Outcome::DoesNotMatch;
        } catch (const IntendedSiteNotPresent&) {
            outcome = Outcome::NotPresent;
        } catch (const GetVNTIntendedSiteFailed&) {
            outcome = Outcome::NoCertificate;
        }
        EXPECT_EQ(outcome, c.outcome);
    }
    // The same two certificates read directly: the value comes back unchanged, and the plain one
    // answers false.
    std::string site;
    EXPECT_TRUE(GetIntendedSite(marked.certificate.Get(), site));
    EXPECT_EQ(site, "actionsite");
    EXPECT_FALSE(GetIntendedSite(plain.certificate.Get(), site));
}

TEST(OpenSSLPrivateObjects, RolesMatchExtensionAndValue) {
    CertificateFields fields;
    fields.commonName = "Owner";
    // The length 7 keeps the zero byte and what follows; built from the bare literal, the string
    // would end after "bin".
    fields.privateExtensions = {{PrivateObject::CustomSiteOwner, "custom-one"},
                                {PrivateObject::CustomSiteUser, std::string("bin\0ary", 7)}};
    const TestIdentity identity = MakeTestIdentity(fields, nullptr);
    X509* certificate = identity.certificate.Get();
    EXPECT_TRUE(CertificateHasRole(certificate, MakeCustomSiteOwnerRole("custom-one")));
    // The extension is present with another value, so presence alone must not grant the role.
    EXPECT_FALSE(CertificateHasRole(certificate, MakeCustomSiteOwnerRole("custom-two")));
    EXPECT_TRUE(CertificateHasRole(certificate, MakeCustomSiteUserRole(std::string("bin\0ary", 7))));
    // "bin" equals the stored value up to its zero byte, so this would pass if values were
    // compared as C strings.
    EXPECT_FALSE(CertificateHasRole(certificate, MakeCustomSiteUserRole("bin")));
    EXPECT_FALSE(CertificateHasRole(nullptr, MakeCustomSiteOwnerRole("custom-one")));
}

// Certificates written by the openssl command line with the object
// identifiers of the design note carry values the reader understands.
TEST(OpenSSLPrivateObjects, CommandLineCertificatesCarryTheExtensions) {
    test_support::TemporaryFolder folder;
    const std::string oid = GetPrivateObjectOID(PrivateObject::IntendedSite);
    // The ASN1:OCTETSTRING form makes openssl encode the text as an OCTET STRING inside the
    // extension: 04 07 followed by the 7 bytes of "opsite7", the nesting the reader expects.
    folder.Write("ext.cnf", "[req]\ndistinguished_name=dn\n[dn]\n[ext]\n" + oid +
                                "=ASN1:OCTETSTRING:opsite7\nbasicConstraints=CA:FALSE\n");
    // In -subj a slash starts a new name field, so those in the URL are escaped with a backslash,
    // which the single quotes carry through the shell. The -nodes option leaves the key
    // unencrypted, so no passphrase is asked for.
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2"
        " -subj '/CN=Cli Operator/name=Type:Operator/name=GatherURL:http:\\/\\/h\\/x'"
        " -config " +
        folder.Path("ext.cnf") + " -extensions ext -keyout " + folder.Path("key.pem") + " -out " +
        folder.Path("cert.pem") + " 2>/dev/null";
    // Needs an openssl program on the path; without one the test fails here rather than being
    // skipped.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const AutoX509Stack read = ReadX509PEMText(folder.Read("cert.pem"));
    // Stops the test on a wrong count, since the checks below all use the certificate at index 0.
    ASSERT_EQ(read.Size(), 1u);
    std::string site;
    ASSERT_TRUE(GetIntendedSite(read.At(0), site));
    EXPECT_EQ(site, "opsite7");
    EXPECT_NO_THROW(CheckIntendedSite("opsite7", true, read.At(0)));
    EXPECT_THROW(CheckIntendedSite("actionsite", true, read.At(0)), IntendedSiteDoesNotMatch);
    // The subject has two name attributes; the one starting with the prefix is picked and returned
    // without it, with the slashes unescaped.
    EXPECT_EQ(CertificateNameAttribute(read.At(0), "GatherURL:"), "http://h/x");
    // The subject says Type:Operator, which must not be taken for an administrator.
    EXPECT_FALSE(IsAdministratorCertificate(read.At(0)));
}

}  // namespace
