/*
 * Keeps a set of trusted certificates and builds chains in two ways. Verification has OpenSSL
 * build and judge a chain against the store, while the untrusted builder only follows names and
 * signatures through a pool and says nothing about trust. The revocation walk relies on the order
 * of a finished chain, in which each certificate is followed by its issuer.
 */
#include "Sharewell/OpenSSL/ChainVerification.h"

#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"

namespace {

using AutoX509StoreContext = OpenSSLOwner<X509_STORE_CTX, X509_STORE_CTX_free>;

constexpr std::size_t kMaximumUntrustedChain = 16;

// X509_check_issued does not check the signature, so a certificate that merely bears the issuer's
// name could pass it; X509_verify with the issuer's key settles that. Given the same certificate
// twice, this tells whether it is self-signed.
bool IsIssuerOf(X509* issuer, X509* subject) {
    const bool issued = X509_check_issued(issuer, subject) == X509_V_OK;
    if (!issued) return false;
    EVP_PKEY* key = X509_get0_pubkey(issuer);
    const bool signed_ = key != nullptr && X509_verify(subject, key) == 1;
    ClearOpenSSLErrors();
    return signed_;
}

}  // namespace

bool TrustedCertificateStore::AddCertificate(X509* certificate) {
    OpenSSLInitializer::Instance();
    if (certificate == nullptr || certificates_.Contains(certificate)) return false;
    if (!store_) store_.Reset(RequireOpenSSLPointer<CreateX509StoreFailed>(X509_STORE_new()));
    // Stored first and recorded second: when OpenSSL refuses the certificate, the exception leaves
    // certificates_ without it.
    RequireOpenSSLSuccess<AddCertificateToStoreFailed>(X509_STORE_add_cert(store_.Get(), certificate));
    certificates_.Push(certificate);
    return true;
}

void TrustedCertificateStore::AddCertificates(const AutoX509Stack& certificates) {
    for (std::size_t i = 0; i < certificates.Size(); ++i) AddCertificate(certificates.At(i));
}

void TrustedCertificateStore::Clear() {
    store_.Reset();
    certificates_.Clear();
}

AutoX509Stack VerifyCertificateChain(X509_STORE* store, X509* certificate, const STACK_OF(X509) * untrusted,
                                     int purpose) {
    OpenSSLInitializer::Instance();
    if (store == nullptr) throw NoTrustedCertificates();
    AutoX509StoreContext context(RequireOpenSSLPointer<CreateX509StoreContextFailed>(X509_STORE_CTX_new()));
    RequireOpenSSLSuccess<CreateX509StoreContextFailed>(
        X509_STORE_CTX_init(context.Get(), store, certificate, const_cast<STACK_OF(X509)*>(untrusted)));
    RequireOpenSSLSuccess<CreateX509StoreContextFailed>(X509_STORE_CTX_set_purpose(context.Get(), purpose));
    if (X509_verify_cert(context.Get()) != 1) {
        ThrowOpenSSLFailure<CertificateChainDoesNotVerify>(X509_STORE_CTX_get_error(context.Get()));
    }
    // The get1 call returns a chain with its own references, so the result outlives the context
    // freed on return.
    return AutoX509Stack::Adopt(X509_STORE_CTX_get1_chain(context.Get()));
}

void CheckChainRevocation(const AutoX509Stack& chain, const CRLStore& lists) {
    // Adding to i instead of subtracting from the size keeps an empty chain from wrapping to a
    // huge bound. Four certificates give the pairs 0-1, 1-2 and 2-3; the last has no issuer here
    // and is not looked up.
    for (std::size_t i = 0; i + 1 < chain.Size(); ++i) {
        if (lists.IsRevoked(chain.At(i), chain.At(i + 1))) throw CertificateRevoked();
    }
}

AutoX509Stack BuildUntrustedChain(X509* certificate, const AutoX509Stack& pool) {
    AutoX509Stack chain;
    if (certificate == nullptr) return chain;
    chain.Push(certificate);
    X509* current = certificate;
    while (chain.Size() < kMaximumUntrustedChain && !IsIssuerOf(current, current)) {
        X509* issuer = nullptr;
        for (std::size_t i = 0; i < pool.Size() && issuer == nullptr; ++i) {
            X509* candidate = pool.At(i);
            // Skipping certificates already in the chain stops two that issued each other from
            // alternating up to the limit.
            if (!chain.Contains(candidate) && IsIssuerOf(candidate, current)) issuer = candidate;
        }
        if (issuer == nullptr) break;
        chain.Push(issuer);
        current = issuer;
    }
    return chain;
}
