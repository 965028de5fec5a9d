/*
 * Decides whether a signer holds a role, either by its own chain or through a separate certificate
 * for the same key. CheckRoleAuthorization asks the policy about the signer's chain first, then
 * tries the other certificates one at a time. A candidate must pass the checks here and then stand
 * in the signer's place in a chain the policy also authorizes.
 */
#include "Sharewell/OpenSSL/RoleAuthorization.h"

#include <openssl/x509v3.h>

#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"

RoleAuthorizationPolicy::~RoleAuthorizationPolicy() = default;

bool RoleAuthorizationPolicy::HoldsRole(const CertificateRole& role, const AutoX509Stack& chain,
                                        const AutoX509Stack&) const {
    return ChainGrantsRole(role, chain);
}

const CRLStore& RoleAuthorizationPolicy::GetRevocationStore() const { return CRLStore::GetInstance(); }

namespace {

bool IssuedBy(X509* subject, X509* issuer) {
    // X509_check_issued compares names and identifiers but not the signature, so the verification
    // below is still needed.
    if (subject == nullptr || issuer == nullptr || X509_check_issued(issuer, subject) != X509_V_OK) return false;
    EVP_PKEY* key = X509_get0_pubkey(issuer);
    const bool verified = key != nullptr && X509_verify(subject, key) == 1;
    ClearOpenSSLErrors();
    return verified;
}

bool IsWithinValidity(const X509* certificate) {
    // X509_cmp_current_time returns 0 for a time it cannot read, so the strict comparisons make an
    // unreadable date count as invalid.
    return X509_cmp_current_time(X509_get0_notBefore(certificate)) < 0 &&
           X509_cmp_current_time(X509_get0_notAfter(certificate)) > 0;
}

// A role certificate serves the signer when it states the signer's identity:
// the signer's subject and public key, issued and signed by the signer's
// issuer, an end-entity certificate within its validity that the issuer's
// newest revocation list does not name.
bool IsRoleCertificateOf(X509* candidate, X509* signer, X509* issuer, const CRLStore& lists) {
    if (!CertificatesSharePublicKey(candidate, signer)) return false;
    if (CompareCertificateNames(X509_get_subject_name(candidate), X509_get_subject_name(signer)) != 0) return false;
    if (!IssuedBy(candidate, issuer)) return false;
    if (X509_check_ca(candidate) != 0 || !IsWithinValidity(candidate)) return false;
    return !lists.IsRevoked(candidate, issuer);
}

}  // namespace

bool CheckRoleAuthorization(const CertificateRole& role, const RoleAuthorizationPolicy& policy,
                            const AutoX509Stack& chain, const AutoX509Stack& others) {
    try {
        if (chain.IsEmpty() || !policy.IsAuthorizedChain(chain)) return false;
        // Asking ChainGrantsRole and not HoldsRole lets a policy's HoldsRole override call this
        // function without endless recursion.
        if (policy.ChainGrantsRole(role, chain)) return true;
        // Without a second certificate there is no issuer to check a candidate against.
        if (chain.Size() < 2) return false;
        X509* signer = chain.At(0);
        for (std::size_t i = 0; i < others.Size(); ++i) {
            X509* candidate = others.At(i);
            if (!CertificateHasRole(candidate, role)) continue;
            if (!IsRoleCertificateOf(candidate, signer, chain.At(1), policy.GetRevocationStore())) continue;
            AutoX509Stack roleChain;
            roleChain.Push(candidate);
            // Starts at 1 to leave out the signer: signer, site, authority, root becomes
            // candidate, site, authority, root.
            for (std::size_t j = 1; j < chain.Size(); ++j) roleChain.Push(chain.At(j));
            if (policy.IsAuthorizedChain(roleChain)) return true;
        }
        return false;
    } catch (const std::exception&) {
        ClearOpenSSLErrors();
        return false;
    }
}
