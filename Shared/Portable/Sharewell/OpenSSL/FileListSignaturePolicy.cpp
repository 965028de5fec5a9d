/*
 * Decides whether a signer chain may sign, judging it by position from the trusted end.
 * IsAuthorizedChain looks for one chain from GetTrustedChains that agrees on both the second and
 * the third certificate, and only after such a match does LeafPasses judge a fourth certificate.
 * CheckSignerCertificate is a separate check that ties the signer to a site name and leaves the
 * chain alone.
 */
#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"

#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"

FileListSignaturePolicy::FileListSignaturePolicy(bool checkLeaf, std::uint32_t expectedSerial, bool expectSerial,
                                                 bool requireIntendedSite, std::string siteName)
    : checkLeaf_(checkLeaf),
      expectedSerial_(expectedSerial),
      expectSerial_(expectSerial),
      requireIntendedSite_(requireIntendedSite),
      siteName_(std::move(siteName)) {}

bool SecondCertificatesMatch(const X509* a, const X509* b) {
    if (a == nullptr || b == nullptr) return false;
    if (GetCertificateSHA1Hash(a).Equals(GetCertificateSHA1Hash(b))) return true;
    // The empty test keeps two different certificates without a common name from matching each
    // other.
    const std::string name = CertificateCommonName(a);
    return !name.empty() && name == CertificateCommonName(b);
}

bool ThirdCertificatesMatch(const X509* a, const X509* b) {
    if (a == nullptr || b == nullptr) return false;
    if (GetCertificateSHA1Hash(a).Equals(GetCertificateSHA1Hash(b))) return true;
    const ASN1_INTEGER* first = X509_get0_serialNumber(a);
    const ASN1_INTEGER* second = X509_get0_serialNumber(b);
    // Compares the whole ASN.1 integers, so serial numbers longer than 32 bits are told apart too.
    if (first == nullptr || second == nullptr || ASN1_INTEGER_cmp(first, second) != 0) return false;
    if (!CertificatesSharePublicKey(a, b)) return false;
    std::string urlA;
    std::string urlB;
    return FindCertificateNameAttribute(a, "GatherURL:", urlA) && FindCertificateNameAttribute(b, "GatherURL:", urlB) &&
           urlA == urlB;
}

bool FileListSignaturePolicy::LeafPasses(const X509* leaf) const {
    // A serial number that does not fit in 32 bits reads as 0; it must never
    // pass for an expected number.
    const std::uint32_t serial = GetCertificateSerialNumber(leaf);
    if (expectSerial_ && serial != 0 && serial == expectedSerial_) return true;
    return IsAdministratorCertificate(leaf);
}

bool FileListSignaturePolicy::IsAuthorizedChain(const AutoX509Stack& chain) const {
    const std::size_t size = chain.Size();
    if (size != 3 && size != 4) return false;
    bool matched = false;
    for (const AutoX509Stack& trusted : GetTrustedChains()) {
        // FromEnd(2) below needs at least three certificates.
        if (trusted.Size() < 3) continue;
        if (SecondCertificatesMatch(chain.FromEnd(1), trusted.FromEnd(1)) &&
            ThirdCertificatesMatch(chain.FromEnd(2), trusted.FromEnd(2))) {
            matched = true;
            break;
        }
    }
    if (!matched) return false;
    // In a chain of three, At(0) is the site certificate just matched, so no leaf is left to test.
    if (size == 3 || !checkLeaf_) return true;
    return LeafPasses(chain.At(0));
}

void FileListSignaturePolicy::CheckSignerCertificate(X509* signer) const {
    // Without a site name there is nothing to compare, and requireIntendedSite_ has no effect.
    if (siteName_.empty()) return;
    CheckIntendedSite(siteName_, requireIntendedSite_, signer);
}
