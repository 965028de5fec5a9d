/*
 * Tests the file list policy with certificates made on the spot by the test PKI. The main test
 * trusts one masthead chain and runs a table of signer chains against it, each variant differing
 * from the trusted chain in a chosen detail so that one rule decides the case. Two smaller tests
 * cover what TrustSignerChains keeps of a verified chain and the two matching functions on their
 * own.
 */
#include <gtest/gtest.h>

#include <string>

#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/CertificatesInternal.h"
#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/SignatureVerificationResult.h"
#include "Sharewell/OpenSSL/TestPKI.h"

namespace {

const char kGatherURL[] = "http://server:52311/cgi-bin/vngather.exe/actionsite";

// Keeps the order of the arguments, so callers list the leaf first and the root last, which is the
// end that FromEnd counts from.
AutoX509Stack ChainOf(std::initializer_list<const TestIdentity*> identities) {
    AutoX509Stack chain;
    for (const TestIdentity* identity : identities) chain.Push(identity->certificate);
    return chain;
}

// Fields of a stand-alone copy of the hierarchy's site certificate. Serial (hex 3039, decimal
// 12345) and gather URL have to equal those of h.site, or the "site reissued" case could not match
// by serial, key and URL.
CertificateFields SiteFields(const std::string& gatherURL = kGatherURL) {
    CertificateFields fields;
    fields.commonName = "Test Site";
    fields.nameAttributes = {"GatherURL:" + gatherURL, "Server:server"};
    fields.isCA = true;
    fields.serialHex = "3039";
    return fields;
}

// The table of signer chains against the chain that signed the masthead
// (site, authority, root), for each leaf setting.
TEST(FileListSignaturePolicy, AuthorizesChainsByTheirCertificatesFromTheRoot) {
    const TestHierarchy h = TestHierarchy::Make();
    SignatureVerificationResult masthead;
    masthead.AddSignerChain(ChainOf({&h.site, &h.authority, &h.root}));

    // Neither the operator's serial 7 nor its type makes it an administrator, so with the leaf
    // test on it passes only where 7 is the expected serial.
    const TestIdentity operator7 = h.MakeOperator("7");
    const TestIdentity administrator = h.MakeAdministrator("9");
    // This leaf has no "Type:" attribute. The table expects it to pass under administratorsOnly,
    // so a missing type counts as an administrator here.
    CertificateFields untypedFields;
    untypedFields.commonName = "Untyped";
    untypedFields.serialHex = "A";
    const TestIdentity untyped = MakeTestIdentity(untypedFields, &h.site);
    CertificateFields bigSerialFields;
    bigSerialFields.commonName = "Big serial";
    bigSerialFields.nameAttributes = {"Type:Operator"};
    // Sixteen hex digits need more than 32 bits, so this serial reads as 0. The operator type
    // keeps the leaf from passing as an administrator, which leaves the serial test to decide.
    bigSerialFields.serialHex = "123456789ABCDEF0";
    const TestIdentity bigSerial = MakeTestIdentity(bigSerialFields, &h.site);
    CertificateFields deepFields;
    deepFields.commonName = "Deep";
    deepFields.isCA = true;
    deepFields.nameAttributes = {"Type:Administrator"};
    // An extra CA below the site makes a chain of five: deep, deepIssuer, site, authority, root.
    // Its last three certificates match the trusted chain, so only the length can refuse it.
    const TestIdentity deepIssuer = MakeTestIdentity(deepFields, &h.site);
    deepFields.isCA = false;
    const TestIdentity deep = MakeTestIdentity(deepFields, &deepIssuer);

    // The site certificate again with another key, with the same key but
    // another gather URL, and reissued with the same key, serial and URL.
    const TestIdentity otherKey = MakeTestIdentity(SiteFields(), &h.authority);
    // Key and serial stay those of the site, so the URL alone prevents the match.
    const TestIdentity otherURL = MakeTestIdentityWithKey(SiteFields("http://elsewhere/x"), h.site.key, &h.authority);
    CertificateFields reissuedFields = SiteFields();
    // Sixty days in seconds. The validity period is part of the encoded certificate, so a changed
    // one changes the fingerprint and the match has to come from serial, key and URL.
    reissuedFields.notAfter = 60L * 86400;
    const TestIdentity reissued = MakeTestIdentityWithKey(reissuedFields, h.site.key, &h.authority);
    CertificateFields otherSerialFields = SiteFields();
    otherSerialFields.serialHex = "3040";
    const TestIdentity otherSerial = MakeTestIdentityWithKey(otherSerialFields, h.site.key, &h.authority);
    // An authority with the same name and another key, and one with another name.
    CertificateFields authorityFields;
    // Has to equal the common name of h.authority, as the case "authority with the same name" is
    // authorized by the name alone.
    authorityFields.commonName = "Test License Authority";
    authorityFields.isCA = true;
    const TestIdentity sameNameAuthority = MakeTestIdentity(authorityFields, &h.root);
    // The site keeps its key, serial and URL under the new issuer, so the third certificates match
    // and the outcome rests on the authority. The same holds for siteUnderOther below.
    const TestIdentity siteUnderSameName = MakeTestIdentityWithKey(SiteFields(), h.site.key, &sameNameAuthority);
    authorityFields.commonName = "Another Authority";
    const TestIdentity otherAuthority = MakeTestIdentity(authorityFields, &h.root);
    const TestIdentity siteUnderOther = MakeTestIdentityWithKey(SiteFields(), h.site.key, &otherAuthority);

    struct Setting {
        bool checkLeaf;
        std::uint32_t serial;
        bool expectSerial;
    };
    const Setting noLeafTest{false, 0, false};
    const Setting administratorsOnly{true, 0, false};
    const Setting operator7Only{true, 7, true};
    const Setting operator8Only{true, 8, true};
    // Expects serial 0, the value an oversized serial reads as. bigSerial would pass by 0 == 0 if
    // LeafPasses did not rule out 0 first.
    const Setting serialZero{true, 0, true};

    const struct {
        const char* name;
        AutoX509Stack chain;
        Setting setting;
        bool authorized;
    } cases[] = {
        {"two certificates", ChainOf({&h.authority, &h.root}), noLeafTest, false},
        {"one certificate", ChainOf({&h.root}), noLeafTest, false},
        {"the site itself", ChainOf({&h.site, &h.authority, &h.root}), administratorsOnly, true},
        {"operator, no leaf test", ChainOf({&operator7, &h.site, &h.authority, &h.root}), noLeafTest, true},
        {"operator, administrators only", ChainOf({&operator7, &h.site, &h.authority, &h.root}), administratorsOnly,
         false},
        {"operator with its serial", ChainOf({&operator7, &h.site, &h.authority, &h.root}), operator7Only, true},
        {"operator with another serial", ChainOf({&operator7, &h.site, &h.authority, &h.root}), operator8Only, false},
        {"administrator, any serial", ChainOf({&administrator, &h.site, &h.authority, &h.root}), operator8Only, true},
        {"untyped leaf", ChainOf({&untyped, &h.site, &h.authority, &h.root}), administratorsOnly, true},
        {"serial absent, zero expected", ChainOf({&bigSerial, &h.site, &h.authority, &h.root}), serialZero, false},
        {"five certificates", ChainOf({&deep, &deepIssuer, &h.site, &h.authority, &h.root}), noLeafTest, false},
        {"site with another key", ChainOf({&otherKey, &h.authority, &h.root}), noLeafTest, false},
        {"site with another URL", ChainOf({&otherURL, &h.authority, &h.root}), noLeafTest, false},
        {"site with another serial", ChainOf({&otherSerial, &h.authority, &h.root}), noLeafTest, false},
        {"site reissued", ChainOf({&reissued, &h.authority, &h.root}), noLeafTest, true},
        {"authority with the same name", ChainOf({&siteUnderSameName, &sameNameAuthority, &h.root}), noLeafTest, true},
        {"authority with another name", ChainOf({&siteUnderOther, &otherAuthority, &h.root}), noLeafTest, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new policy for each case, so neither settings nor trusted chains carry over from the
        // case before.
        FileListSignaturePolicy policy(c.setting.checkLeaf, c.setting.serial, c.setting.expectSerial);
        policy.TrustSignerChains(masthead);
        EXPECT_EQ(policy.IsAuthorizedChain(c.chain), c.authorized);
        // The yes or no of IsAuthorizedChain has to agree with CheckSigner, which reports a
        // refusal by throwing.
        if (c.authorized) {
            EXPECT_NO_THROW(policy.CheckSigner(c.chain));
        } else {
            EXPECT_THROW(policy.CheckSigner(c.chain), CertificateChainIsUnauthorizedForUnknownReason);
        }
    }
}

TEST(FileListSignaturePolicy, TrustsTheLastThreeCertificatesOfEachChain) {
    const TestHierarchy h = TestHierarchy::Make();
    const TestIdentity operator7 = h.MakeOperator("7");
    SignatureVerificationResult verified;
    verified.AddSignerChain(ChainOf({&operator7, &h.site, &h.authority, &h.root}));
    FileListSignaturePolicy policy;
    // Trusted beforehand to show that TrustSignerChains replaces earlier trust: afterwards the set
    // holds three certificates and the operator's is not among them.
    policy.AddTrustedCertificate(operator7.certificate.Get());
    policy.TrustSignerChains(verified);
    ASSERT_EQ(policy.GetTrustedChains().size(), 1u);
    EXPECT_EQ(policy.GetTrustedChains()[0].Size(), 3u);
    // The operator at the front of the verified chain was dropped, so the site has moved to index
    // 0.
    EXPECT_TRUE(SameCertificate(policy.GetTrustedChains()[0].At(0), h.site.certificate.Get()));
    EXPECT_EQ(policy.GetTrustedCertificates().GetCount(), 3u);
    EXPECT_FALSE(policy.GetTrustedCertificates().Contains(operator7.certificate.Get()));
    // Without trusted chains nothing is authorized.
    FileListSignaturePolicy empty;
    EXPECT_FALSE(empty.IsAuthorizedChain(ChainOf({&h.site, &h.authority, &h.root})));
}

TEST(FileListSignaturePolicy, MatchesSecondAndThirdCertificates) {
    const TestHierarchy h = TestHierarchy::Make();
    const TestHierarchy other = TestHierarchy::Make("Other");
    EXPECT_TRUE(SecondCertificatesMatch(h.authority.certificate.Get(), h.authority.certificate.Get()));
    EXPECT_FALSE(SecondCertificatesMatch(h.authority.certificate.Get(), other.authority.certificate.Get()));
    EXPECT_TRUE(ThirdCertificatesMatch(h.site.certificate.Get(), h.site.certificate.Get()));
    EXPECT_FALSE(ThirdCertificatesMatch(h.site.certificate.Get(), other.site.certificate.Get()));
    // Two certificates with no common name and different fingerprints: equal empty names must not
    // count as a match.
    CertificateFields noName;
    noName.isCA = true;
    const TestIdentity a = MakeTestIdentity(noName, &h.root);
    const TestIdentity b = MakeTestIdentity(noName, &h.root);
    EXPECT_FALSE(SecondCertificatesMatch(a.certificate.Get(), b.certificate.Get()));
    EXPECT_FALSE(SecondCertificatesMatch(nullptr, a.certificate.Get()));
}

}  // namespace
