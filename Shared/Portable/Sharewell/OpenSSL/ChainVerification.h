#pragma once
// Building and verifying certificate chains against trusted certificates,
// and the revocation check of a verified chain.

#include <cstddef>

#include <openssl/x509v3.h>

#include "Sharewell/OpenSSL/OpenSSLHolders.h"

class CRLStore;

// The purpose every signer chain is verified for: S/MIME signing (4).
inline constexpr int kSignerChainPurpose = X509_PURPOSE_SMIME_SIGN;

// A set of trusted certificates in an OpenSSL store. The store is made when
// the first certificate is added; a certificate already held is not added
// again.
class TrustedCertificateStore {
public:
    TrustedCertificateStore() = default;

    // True when the certificate was added, false when an equal one was held.
    bool AddCertificate(X509* certificate);
    void AddCertificates(const AutoX509Stack& certificates);
    bool Contains(const X509* certificate) const { return certificates_.Contains(certificate); }
    bool IsEmpty() const { return certificates_.IsEmpty(); }
    std::size_t GetCount() const { return certificates_.Size(); }
    const AutoX509Stack& GetCertificates() const { return certificates_; }
    void Clear();

    // The OpenSSL store; null while no certificate was added.
    X509_STORE* GetStore() const { return store_.Get(); }

private:
    AutoX509Store store_;
    AutoX509Stack certificates_;
};

// Verifies the certificate for the purpose with the untrusted certificates as
// possible intermediates and returns the chain from the certificate (first)
// to the trusted end (last). NoTrustedCertificates when the store is null,
// CertificateChainDoesNotVerify when the chain does not verify.
AutoX509Stack VerifyCertificateChain(X509_STORE* store, X509* certificate, const STACK_OF(X509) * untrusted,
                                     int purpose = kSignerChainPurpose);

// Raises CertificateRevoked when the newest list of any certificate's issuer
// in the chain (the next certificate) names it.
void CheckChainRevocation(const AutoX509Stack& chain, const CRLStore& lists);

// The chain of a certificate built from a pool of certificates without trust:
// the certificate, then each issuer found in the pool (by name and
// signature) until a self-signed certificate or none is found. Ends at 16
// certificates.
AutoX509Stack BuildUntrustedChain(X509* certificate, const AutoX509Stack& pool);
