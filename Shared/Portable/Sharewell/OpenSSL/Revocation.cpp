/*
 * Reads and writes X.509 revocation lists and answers who signed one, which of two is later and
 * whether a certificate is on it. The readers hand back owning holders, while FindCRLIssuer
 * returns a pointer borrowed from the caller's stack. FindCRLIssuer asks IsCRLIssuedBy about one
 * certificate after another. The comparing functions treat a failed OpenSSL call as a plain answer
 * and empty the thread's error queue, so a later caller does not find stale errors there.
 */
#include "Sharewell/OpenSSL/Revocation.h"

#include <openssl/asn1.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"

namespace {

std::string SubjectKeyIdentifier(const X509* certificate) {
    const ASN1_OCTET_STRING* identifier = X509_get0_subject_key_id(const_cast<X509*>(certificate));
    ClearOpenSSLErrors();
    if (identifier == nullptr) return std::string();
    // The identifier is raw bytes that may include zeros, so it is copied by length. The pointer
    // belongs to the certificate and is not freed here.
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(identifier)),
                       static_cast<std::size_t>(ASN1_STRING_length(identifier)));
}

}  // namespace

std::string GetCRLAuthorityKeyIdentifier(const X509_CRL* list) {
    int critical = 0;
    auto* identifier =
        static_cast<AUTHORITY_KEYID*>(X509_CRL_get_ext_d2i(list, NID_authority_key_identifier, &critical, nullptr));
    ClearOpenSSLErrors();
    if (identifier == nullptr) return std::string();
    std::string value;
    // The key identifier is optional within the extension, which may name the issuer and serial
    // number instead; the result then stays empty, as it does without the extension.
    if (identifier->keyid != nullptr) {
        value.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(identifier->keyid)),
                     static_cast<std::size_t>(ASN1_STRING_length(identifier->keyid)));
    }
    AUTHORITY_KEYID_free(identifier);
    return value;
}

AutoX509CRL CreateX509CRLFromDER(ConstData der) {
    OpenSSLInitializer::Instance();
    X509_CRL* list = RequireOpenSSLPointer<CreateX509_CRL_Failed>(X509_CRL_new());
    // d2i moves the pointer it is given past the bytes it reads, so it gets a copy.
    const unsigned char* cursor = der.bytes();
    // d2i frees the object it was given when the bytes do not parse.
    if (d2i_X509_CRL(&list, &cursor, static_cast<long>(der.size())) == nullptr) {
        ThrowOpenSSLFailure<ReadX509_CRLFailed>();
    }
    return AutoX509CRL(list);
}

AutoX509CRL ReadX509CRLFile(const FileLocation& location) {
    const std::string bytes = ReadFileToString(location);
    OpenSSLInitializer::Instance();
    // The memory BIO reads the string in place without copying, so bytes must outlive it; held is
    // declared later and therefore released first.
    BIO* bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
    if (bio == nullptr) ThrowOpenSSLFailure<CreateBIOFailed>();
    AutoBIO held(bio);
    if (X509_CRL* list = PEM_read_bio_X509_CRL(bio, nullptr, nullptr, nullptr)) return AutoX509CRL(list);
    // A DER file leaves a "no start line" error from the PEM attempt, which must not linger once
    // the second attempt succeeds.
    ClearOpenSSLErrors();
    return CreateX509CRLFromDER(bytes);
}

std::string EncodeCRLDER(const X509_CRL* list) {
    const int length = i2d_X509_CRL(list, nullptr);
    if (length <= 0) ThrowOpenSSLFailure<EncodeX509_CRLFailed>();
    std::string der(static_cast<std::size_t>(length), '\0');
    unsigned char* cursor = reinterpret_cast<unsigned char*>(der.data());
    // i2d advances cursor by the bytes written, while der keeps its own start.
    if (i2d_X509_CRL(list, &cursor) != length) ThrowOpenSSLFailure<EncodeX509_CRLFailed>();
    return der;
}

bool IsCRLIssuedBy(const X509_CRL* list, const X509* certificate) {
    if (list == nullptr || certificate == nullptr) return false;
    if (X509_NAME_cmp(X509_CRL_get_issuer(list), X509_get_subject_name(certificate)) != 0) return false;
    const std::string authorityKey = GetCRLAuthorityKeyIdentifier(list);
    const std::string subjectKey = SubjectKeyIdentifier(certificate);
    // Differing identifiers rule the certificate out before the costlier signature check; a
    // missing one decides nothing.
    if (!authorityKey.empty() && !subjectKey.empty() && authorityKey != subjectKey) return false;
    EVP_PKEY* key = X509_get0_pubkey(certificate);
    const bool verified = key != nullptr && X509_CRL_verify(const_cast<X509_CRL*>(list), key) == 1;
    ClearOpenSSLErrors();
    return verified;
}

X509* FindCRLIssuer(const X509_CRL* list, const STACK_OF(X509) * certificates) {
    if (certificates == nullptr) return nullptr;
    const int count = sk_X509_num(certificates);
    for (int i = 0; i < count; ++i) {
        X509* certificate = sk_X509_value(certificates, i);
        if (IsCRLIssuedBy(list, certificate)) return certificate;
    }
    return nullptr;
}

bool IsCRLNewer(const X509_CRL* a, const X509_CRL* b) {
    // A null time must not reach ASN1_TIME_diff, which would take it as the current time.
    const ASN1_TIME* first = a != nullptr ? X509_CRL_get0_lastUpdate(a) : nullptr;
    const ASN1_TIME* second = b != nullptr ? X509_CRL_get0_lastUpdate(b) : nullptr;
    if (first == nullptr || ASN1_TIME_check(first) != 1) {
        ClearOpenSSLErrors();
        return false;
    }
    if (second == nullptr || ASN1_TIME_check(second) != 1) {
        ClearOpenSSLErrors();
        return true;
    }
    int days = 0;
    int seconds = 0;
    // The difference from B to A: positive when A is later.
    if (ASN1_TIME_diff(&days, &seconds, second, first) != 1) {
        ClearOpenSSLErrors();
        return false;
    }
    // Days and seconds never have opposite signs. If A is 7140 seconds later they are 0 and 7140,
    // giving true; swapped they are 0 and -7140, giving false, and equal times give false too.
    return days > 0 || seconds > 0;
}

bool IsCertificateListed(const X509_CRL* list, X509* certificate) {
    if (list == nullptr || certificate == nullptr) return false;
    X509_REVOKED* entry = nullptr;
    const int found = X509_CRL_get0_by_cert(const_cast<X509_CRL*>(list), &entry, certificate);
    ClearOpenSSLErrors();
    // OpenSSL answers 2 for an entry whose reason is removeFromCRL, so such an entry does not
    // count as listed.
    return found == 1;
}
