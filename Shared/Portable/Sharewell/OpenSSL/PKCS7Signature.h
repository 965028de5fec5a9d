#pragma once
// The PKCS#7 signed-data pieces that the verifier needs.

#include <cstddef>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

// A signed-data structure from its DER bytes; ReadPKCS7Failed when they do
// not parse or hold another type than signed data.
AutoPKCS7 ReadPKCS7FromDER(ConstData der);

// The certificates and revocation lists the structure carries (empty stacks
// when none).
AutoX509Stack GetPKCS7Certificates(const PKCS7* message);
AutoX509CRLStack GetPKCS7CRLs(const PKCS7* message);

// The number of signer infos and one of them.
std::size_t GetPKCS7SignerCount(const PKCS7* message);
PKCS7_SIGNER_INFO* GetPKCS7SignerInfo(const PKCS7* message, std::size_t index);

// The certificate of the pool with the signer info's issuer and serial
// number; null when none.
X509* FindSignerCertificate(const PKCS7_SIGNER_INFO* signer, const AutoX509Stack& pool);

// True when the signer info's signature verifies with the certificate over
// detached content whose digests the set holds: the digest of the signer's
// algorithm must be among them, equal the messageDigest attribute when the
// signer has signed attributes, and the signature must verify with the
// certificate's key. Failures are answers, not exceptions; the error queue
// is cleared.
bool VerifyPKCS7Signer(PKCS7* message, PKCS7_SIGNER_INFO* signer, X509* certificate, const HashAlgorithmSet& digests);
