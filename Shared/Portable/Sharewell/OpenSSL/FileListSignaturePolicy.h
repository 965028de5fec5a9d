#pragma once
// The acceptance policy of signed file lists and of the content of the
// action site and operator sites.

#include <cstdint>
#include <string>

#include "Sharewell/OpenSSL/SignaturePolicy.h"

// Authorizes a signer chain of three or four certificates whose second and
// third certificates counted from the trusted end match those of one trusted
// chain (see the two matching functions below). A chain of three is then
// authorized. A chain of four (an operator's certificate under the site's)
// is authorized when the leaf test is off; with it on, when the expected
// serial number is present and equals the leaf's (a leaf whose serial number
// does not fit in 32 bits has none), or else when the leaf is an
// administrator's certificate (IsAdministratorCertificate).
//
// With a site name, CheckSignerCertificate checks the signer's intended-site
// extension against it (CheckIntendedSite), required when
// requireIntendedSite is set.
class FileListSignaturePolicy : public PKCS7SignaturePolicy {
public:
    explicit FileListSignaturePolicy(bool checkLeaf = true, std::uint32_t expectedSerial = 0, bool expectSerial = false,
                                     bool requireIntendedSite = false, std::string siteName = std::string());

    bool IsAuthorizedChain(const AutoX509Stack& chain) const override;
    void CheckSignerCertificate(X509* signer) const override;

    bool ChecksLeaf() const { return checkLeaf_; }
    std::uint32_t GetExpectedSerial() const { return expectedSerial_; }
    bool ExpectsSerial() const { return expectSerial_; }
    const std::string& GetSiteName() const { return siteName_; }

private:
    bool LeafPasses(const X509* leaf) const;

    bool checkLeaf_;
    std::uint32_t expectedSerial_;
    bool expectSerial_;
    bool requireIntendedSite_;
    std::string siteName_;
};

// The second certificates from the trusted end of two chains match when they
// are identical (same SHA-1 fingerprint) or their subjects carry the same,
// non-empty common name.
bool SecondCertificatesMatch(const X509* a, const X509* b);

// The third certificates from the trusted end match when they are identical,
// or have the same serial number, the same public key and the same text
// after "GatherURL:" in a "name" attribute of their subjects (both must
// carry one).
bool ThirdCertificatesMatch(const X509* a, const X509* b);
