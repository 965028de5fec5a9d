/*
 * Keeps the certificates a policy trusts and uses them to build and judge signer chains.
 * BuildSignerChain verifies against the trusted store and then checks revocation, while
 * CheckSigner leaves the verdict to the virtual IsAuthorizedChain, so overriding that one method
 * changes the outcome. The chains of one verified message can become the trust for later ones
 * through TrustSignerChains.
 */
#include "Sharewell/OpenSSL/SignaturePolicy.h"

#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/SignatureVerificationResult.h"

void SignatureVerificationResult::AddSignerChain(const AutoX509Stack& chain) {
    // Chains beyond the limit are dropped without an error.
    if (chains_.size() < kMaximumChains) chains_.push_back(chain);
}

void SignatureVerificationResult::Clear() {
    verified_ = false;
    chains_.clear();
}

SignatureAcceptancePolicy::~SignatureAcceptancePolicy() = default;

PKCS7SignaturePolicy::PKCS7SignaturePolicy() = default;
PKCS7SignaturePolicy::~PKCS7SignaturePolicy() = default;

PKCS7SignaturePolicy::PKCS7SignaturePolicy(const PKCS7SignaturePolicy& other)
    : SignatureAcceptancePolicy(other), revocation_(other.revocation_) {
    AddTrustedCertificates(other.trusted_.GetCertificates());
    trustedChains_ = other.trustedChains_;
}

PKCS7SignaturePolicy& PKCS7SignaturePolicy::operator=(const PKCS7SignaturePolicy& other) {
    // Without this test, Reset would empty the very certificates about to be copied.
    if (this == &other) return *this;
    Reset();
    AddTrustedCertificates(other.trusted_.GetCertificates());
    trustedChains_ = other.trustedChains_;
    revocation_ = other.revocation_;
    return *this;
}

bool PKCS7SignaturePolicy::IsAuthorizedChain(const AutoX509Stack&) const { return true; }

void PKCS7SignaturePolicy::RequireAuthorizedChain(const AutoX509Stack& chain) const {
    if (!IsAuthorizedChain(chain)) throw CertificateChainIsUnauthorizedForUnknownReason();
}

AutoX509Stack PKCS7SignaturePolicy::BuildSignerChain(X509* signer, const AutoX509Stack& untrusted) const {
    if (!HasTrustedCertificates()) throw NoTrustedCertificates();
    AutoX509Stack chain = VerifyCertificateChain(trusted_.GetStore(), signer, untrusted.Get(), kSignerChainPurpose);
    CheckChainRevocation(chain, GetRevocationStore());
    return chain;
}

void PKCS7SignaturePolicy::CheckSignerCertificate(X509*) const {}

void PKCS7SignaturePolicy::CheckSigner(const AutoX509Stack& chain) const { RequireAuthorizedChain(chain); }

void PKCS7SignaturePolicy::AddTrustedCertificate(X509* certificate) { trusted_.AddCertificate(certificate); }

void PKCS7SignaturePolicy::AddTrustedCertificates(const AutoX509Stack& certificates) {
    trusted_.AddCertificates(certificates);
}

void PKCS7SignaturePolicy::AddTrustedChain(const AutoX509Stack& chain) {
    AutoX509Stack kept;
    const std::size_t size = chain.Size();
    // A chain of five starts at 5 - 3 = 2 and keeps indexes 2, 3 and 4; the test avoids unsigned
    // wraparound for short chains, which are kept whole.
    const std::size_t first = size > kTrustedChainLength ? size - kTrustedChainLength : 0;
    for (std::size_t i = first; i < size; ++i) {
        kept.Push(chain.At(i));
        AddTrustedCertificate(chain.At(i));
    }
    if (!kept.IsEmpty()) trustedChains_.push_back(kept);
}

void PKCS7SignaturePolicy::TrustSignerChains(const SignatureVerificationResult& verified) {
    Reset();
    for (const AutoX509Stack& chain : verified.GetSignerChains()) AddTrustedChain(chain);
}

// The chosen revocation store stays in force; only trust is forgotten.
void PKCS7SignaturePolicy::Reset() {
    trusted_.Clear();
    trustedChains_.clear();
}

const CRLStore& PKCS7SignaturePolicy::GetRevocationStore() const {
    return revocation_ != nullptr ? *revocation_ : CRLStore::GetInstance();
}
