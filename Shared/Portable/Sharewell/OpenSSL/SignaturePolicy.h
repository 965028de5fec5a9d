#pragma once
// Signature acceptance policies: which signers of a verified message are
// authorized.

#include <cstddef>
#include <vector>

#include "Sharewell/OpenSSL/ChainVerification.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

class CRLStore;
class SignatureVerificationResult;

// The interface of every signature-acceptance policy.
class SignatureAcceptancePolicy {
public:
    virtual ~SignatureAcceptancePolicy();
};

// A policy over a store of trusted certificates. A signer is authorized when
// CheckSignerCertificate passes on its certificate, BuildSignerChain
// verifies a chain for it, and CheckSigner passes on that chain; each step
// refuses by raising. The virtual operations, in slot order:
//   0 IsAuthorizedChain        base: every chain
//   1 RequireAuthorizedChain   slot 0, or CertificateChainIsUnauthorizedForUnknownReason
//   2 BuildSignerChain         chain verification for S/MIME signing, then revocation
//   3 CheckSignerCertificate   base: nothing (the intended-site hook)
//   4 CheckSigner              slot 1 on the chain
class PKCS7SignaturePolicy : public virtual SignatureAcceptancePolicy {
public:
    PKCS7SignaturePolicy();
    ~PKCS7SignaturePolicy() override;
    PKCS7SignaturePolicy(const PKCS7SignaturePolicy& other);
    PKCS7SignaturePolicy& operator=(const PKCS7SignaturePolicy& other);

    // Chains run from the signer (first) to the trusted end (last).
    virtual bool IsAuthorizedChain(const AutoX509Stack& chain) const;
    virtual void RequireAuthorizedChain(const AutoX509Stack& chain) const;
    // NoTrustedCertificates when the policy trusts no certificate,
    // CertificateChainDoesNotVerify when the chain does not verify and
    // CertificateRevoked when the revocation store lists a certificate of it.
    virtual AutoX509Stack BuildSignerChain(X509* signer, const AutoX509Stack& untrusted) const;
    virtual void CheckSignerCertificate(X509* signer) const;
    virtual void CheckSigner(const AutoX509Stack& chain) const;

    // Trusts a certificate (once).
    void AddTrustedCertificate(X509* certificate);
    void AddTrustedCertificates(const AutoX509Stack& certificates);
    // Trusts the last three certificates of a chain (counted from the
    // trusted end) and remembers them as a trusted chain.
    void AddTrustedChain(const AutoX509Stack& chain);
    // Forgets every trusted certificate and chain, then trusts, for every
    // signer chain of a verified message, its last three certificates.
    void TrustSignerChains(const SignatureVerificationResult& verified);
    void Reset();

    bool HasTrustedCertificates() const { return !trusted_.IsEmpty(); }
    const TrustedCertificateStore& GetTrustedCertificates() const { return trusted_; }
    // The trusted chains, each of at most three certificates, in the same
    // order as the chains they came from (the trusted end last).
    const std::vector<AutoX509Stack>& GetTrustedChains() const { return trustedChains_; }

    // The store revocation is checked against; the process-wide one unless
    // set.
    void SetRevocationStore(const CRLStore& store) { revocation_ = &store; }
    const CRLStore& GetRevocationStore() const;

    // How many certificates of a chain's trusted end are kept.
    static constexpr std::size_t kTrustedChainLength = 3;

private:
    TrustedCertificateStore trusted_;
    std::vector<AutoX509Stack> trustedChains_;
    const CRLStore* revocation_ = nullptr;
};
