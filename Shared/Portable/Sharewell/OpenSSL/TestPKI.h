#pragma once
// Test support: keys, certificates, revocation lists and signed messages
// made at test time with the OpenSSL API. Nothing here is used by the
// program itself, and no key ever leaves the test's temporary folder.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"

// A P-256 key (fast to make) or an RSA key of 2048 bits.
AutoEVPKey MakeTestKey();
AutoEVPKey MakeTestRSAKey();

struct CertificateFields {
    std::string commonName;
    // Values of subject "name" attributes (NID 173), such as "Type:Operator".
    std::vector<std::string> nameAttributes;
    std::string organization;
    std::string email;
    // The serial number in hexadecimal; "-1" style values are allowed.
    std::string serialHex = "1";
    bool isCA = false;
    std::vector<std::pair<PrivateObject, std::string>> privateExtensions;
    // Validity relative to now, in seconds.
    long notBefore = -3600;
    long notAfter = 30L * 86400;
};

struct TestIdentity {
    AutoEVPKey key;
    AutoX509 certificate;
};

// A certificate for the subject key, signed by the issuer (self-signed when
// the issuer is null).
TestIdentity MakeTestIdentity(const CertificateFields& fields, const TestIdentity* issuer, bool rsa = false);
TestIdentity MakeTestIdentityWithKey(const CertificateFields& fields, AutoEVPKey key, const TestIdentity* issuer);

// A revocation list of the issuer naming the serial numbers (hexadecimal),
// with lastUpdate at now plus the offset. The indirect value, when not
// empty, goes into the "VNT Indirect Revocation List" extension.
AutoX509CRL MakeTestCRL(const TestIdentity& issuer, const std::vector<std::string>& revokedSerialsHex,
                        long lastUpdateOffset, const std::string& indirectValue = std::string());

struct SignOptions {
    const EVP_MD* digest = nullptr;  // SHA-256 when null
    std::vector<X509*> extraCertificates;
    std::vector<X509_CRL*> lists;
    bool noCertificates = false;
};

// An S/MIME multipart/signed message with a detached signature of the
// content in canonical form, as SMIME_write_PKCS7 writes it.
std::string SignTestMessage(ConstData content, const TestIdentity& signer, const SignOptions& options = {});
// The same signed by several signers in one signature.
std::string SignTestMessageBy(ConstData content, const std::vector<const TestIdentity*>& signers,
                              const SignOptions& options = {});

std::string KeyToPEM(const EVP_PKEY* key);
std::string CertificateToPEM(const X509* certificate);
std::string CRLToPEM(const X509_CRL* list);

// The certificate hierarchy the trust code expects: a root, an authority
// under it, a site certificate under the authority and operator
// certificates under the site certificate.
struct TestHierarchy {
    TestIdentity root;
    TestIdentity authority;
    TestIdentity site;

    static TestHierarchy Make(const std::string& prefix = "Test",
                              const std::string& gatherURL = "http://server:52311/cgi-bin/vngather.exe/actionsite");
    TestIdentity MakeOperator(const std::string& serialHex, const std::string& type = "Operator") const;
    TestIdentity MakeAdministrator(const std::string& serialHex) const;
};
