#include "Sharewell/OpenSSL/RoleAuthorization.h"

#include <openssl/x509v3.h>

#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"

RoleAuthorizationPolicy::~RoleAuthorizationPolicy() = default;

bool RoleAuthorizationPolicy::HoldsRole(const CertificateRole& role, const AutoX509Stack& chain,
                                        const AutoX509Stack&) const {
    return ChainGrantsRole(role, chain);
}

namespace {

bool IssuedBy(X509* subject, X509* issuer) {
    if (subject == nullptr || issuer == nullptr || X509_check_issued(issuer, subject) != X509_V_OK) return false;
    EVP_PKEY* key = X509_get0_pubkey(issuer);
    const bool verified = key != nullptr && X509_verify(subject, key) == 1;
    ClearOpenSSLErrors();
    return verified;
}

}  // namespace

bool CheckRoleAuthorization(const CertificateRole& role, const RoleAuthorizationPolicy& policy,
                            const AutoX509Stack& chain, const AutoX509Stack& others) {
    try {
        if (chain.IsEmpty() || !policy.IsAuthorizedChain(chain)) return false;
        if (policy.ChainGrantsRole(role, chain)) return true;
        X509* signer = chain.At(0);
        for (std::size_t i = 0; i < others.Size(); ++i) {
            X509* candidate = others.At(i);
            if (!CertificateHasRole(candidate, role)) continue;
            if (!CertificatesSharePublicKey(candidate, signer) || !IssuedBy(candidate, chain.At(1))) continue;
            AutoX509Stack roleChain;
            roleChain.Push(candidate);
            for (std::size_t j = 1; j < chain.Size(); ++j) roleChain.Push(chain.At(j));
            if (policy.IsAuthorizedChain(roleChain)) return true;
        }
        return false;
    } catch (const std::exception&) {
        ClearOpenSSLErrors();
        return false;
    }
}
