/*
 * Reads PKCS#7 signed data and checks its signers. A caller parses the DER, takes a signer info by
 * index, finds its certificate in a pool and passes both to VerifyPKCS7Signer with the digests of
 * the detached content. The functions that take a message test its type first, so null or another
 * content type gives an empty or false answer. Certificates and lists are handed out with
 * references of their own, while signer infos stay part of the message and must not outlive it.
 */
#include "Sharewell/OpenSSL/PKCS7Signature.h"

#include <vector>

#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"

namespace {

// The type must be tested before d.sign is read, because d is a union whose valid member depends
// on the type.
bool IsSignedData(const PKCS7* message) {
    return message != nullptr && OBJ_obj2nid(message->type) == NID_pkcs7_signed && message->d.sign != nullptr;
}

// A chain of message-digest BIOs, one per digest of the set, each holding a
// copy of that digest's running state: what PKCS7_signatureVerify looks its
// signer's digest up in.
AutoBIO MakeDigestBIOChain(const HashAlgorithmSet& digests) {
    AutoBIO chain;
    // Doubling the flag visits one bit at a time, which relies on the algorithm flags being single
    // bits in ascending order. Digests missing from the set are skipped, so an empty set gives a
    // null chain.
    for (unsigned flag = HashAlgorithmMD5; flag <= HashAlgorithmSHA512; flag <<= 1) {
        const OpenSSLHash* hash = digests.GetDigest(flag);
        if (hash == nullptr) continue;
        AutoBIO link(RequireOpenSSLPointer<CreateBIOFailed>(BIO_new(BIO_f_md())));
        EVP_MD_CTX* context = nullptr;
        // The context belongs to the link. Copying the running state into it leaves the set's own
        // digest free to go on or be used for another signer.
        BIO_ctrl(link.Get(), BIO_C_GET_MD_CTX, 0, &context);
        if (context == nullptr || EVP_MD_CTX_copy_ex(context, hash->GetContext()) <= 0) {
            ThrowOpenSSLFailure<DigestFailed>();
        }
        // The new link goes in front and takes over the old chain, which Release gives up so that
        // it is not freed twice. Digests found in the order A, B give the chain B, A.
        if (chain) BIO_push(link.Get(), chain.Release());
        chain = std::move(link);
    }
    return chain;
}

}  // namespace

AutoPKCS7 ReadPKCS7FromDER(ConstData der) {
    OpenSSLInitializer::Instance();
    // d2i_PKCS7 advances the pointer it is given, so it gets a local one.
    const unsigned char* cursor = der.bytes();
    AutoPKCS7 message(d2i_PKCS7(nullptr, &cursor, static_cast<long>(der.size())));
    if (!message || !IsSignedData(message.Get())) ThrowOpenSSLFailure<ReadPKCS7Failed>();
    return message;
}

AutoX509Stack GetPKCS7Certificates(const PKCS7* message) {
    if (!IsSignedData(message)) return AutoX509Stack();
    return AutoX509Stack::CopyOf(message->d.sign->cert);
}

AutoX509CRLStack GetPKCS7CRLs(const PKCS7* message) {
    AutoX509CRLStack lists;
    if (!IsSignedData(message) || message->d.sign->crl == nullptr) return lists;
    const int count = sk_X509_CRL_num(message->d.sign->crl);
    for (int i = 0; i < count; ++i) lists.Push(sk_X509_CRL_value(message->d.sign->crl, i));
    return lists;
}

std::size_t GetPKCS7SignerCount(const PKCS7* message) {
    if (!IsSignedData(message) || message->d.sign->signer_info == nullptr) return 0;
    const int count = sk_PKCS7_SIGNER_INFO_num(message->d.sign->signer_info);
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

PKCS7_SIGNER_INFO* GetPKCS7SignerInfo(const PKCS7* message, std::size_t index) {
    if (index >= GetPKCS7SignerCount(message)) return nullptr;
    return sk_PKCS7_SIGNER_INFO_value(message->d.sign->signer_info, static_cast<int>(index));
}

X509* FindSignerCertificate(const PKCS7_SIGNER_INFO* signer, const AutoX509Stack& pool) {
    if (signer == nullptr || signer->issuer_and_serial == nullptr || pool.IsEmpty()) return nullptr;
    // The result is borrowed from the pool and valid only while something keeps a reference to it.
    // A miss is a normal answer, so errors are cleared.
    X509* found = X509_find_by_issuer_and_serial(pool.Get(), signer->issuer_and_serial->issuer,
                                                 signer->issuer_and_serial->serial);
    ClearOpenSSLErrors();
    return found;
}

bool VerifyPKCS7Signer(PKCS7* message, PKCS7_SIGNER_INFO* signer, X509* certificate, const HashAlgorithmSet& digests) {
    if (!IsSignedData(message) || signer == nullptr || certificate == nullptr) return false;
    AutoBIO chain = MakeDigestBIOChain(digests);
    if (!chain) return false;
    // Only 1 means verified; comparing with it keeps negative error results from counting as true.
    const bool verified = PKCS7_signatureVerify(chain.Get(), message, signer, certificate) == 1;
    ClearOpenSSLErrors();
    return verified;
}
