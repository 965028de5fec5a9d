/*
 * Finds an operator's certificate in a stack by issuer, purpose and subject, and decides whether a
 * recorded certificate is the one the tool holds. The stack search stops at the first match. The
 * recorded check compares object identity, not content.
 */
#include "Windows/Certificates/OperatorCertificateLookups.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "Sharewell/OpenSSL/Certificates.h"
#include "Windows/Certificates/OperatorCertificateLookupsInternal.h"

namespace {

// The issuer is matched by name. The purpose check must return exactly 1, as OpenSSL also has
// other nonzero results. Errors it may have queued are cleared, since a rejected candidate is a
// normal outcome.
bool IssuedForSigning(X509* candidate, X509* issuer) {
    const bool issued = CompareCertificateNames(X509_get_issuer_name(candidate), X509_get_subject_name(issuer)) == 0 &&
                        X509_check_purpose(candidate, X509_PURPOSE_SMIME_SIGN, 0) == 1;
    ERR_clear_error();
    return issued;
}

}  // namespace

AutoX509 FindIdentityCertificate(const AutoX509Stack& stack, X509* issuer, X509* identity) {
    for (std::size_t i = 0; i < stack.Size(); ++i) {
        X509* candidate = stack.At(i);
        if (candidate == nullptr || !IssuedForSigning(candidate, issuer)) continue;
        if (CompareCertificateNames(X509_get_subject_name(candidate), X509_get_subject_name(identity)) == 0) {
            return AutoX509::Share(candidate);
        }
    }
    throw CouldNotFindIdentityCertificate();
}

std::uint32_t GetIdentityCertificateSerial(const AutoX509Stack& stack, X509* issuer, X509* identity) {
    try {
        return GetCertificateSerialNumber(FindIdentityCertificate(stack, issuer, identity).Get());
    } catch (const CouldNotFindIdentityCertificate&) {
        // Zero stands for "not found"; other exceptions pass through.
        return 0;
    }
}

AutoX509 GetHolderCertificate(const OperatorSigningRecord& record) { return record.certificate.Duplicate(); }

AutoX509Stack GetHolderCertificateStack(const OperatorSigningRecord& record) { return record.certificates.Duplicate(); }

bool IsRecordedOperatorCertificate(const OperatorRecord& record, const OperatorCertificateMap& operators,
                                   const OperatorCertificateHolder& holder) {
    const auto found = operators.find(record.name.value_or(std::string()));
    if (found == operators.end()) return false;
    const AutoX509& held = record.role == "Administrator" ? holder.administrator : holder.ordinary;
    // The null test comes first: without it, an empty holder would match an operator recorded with
    // a null certificate. An equal certificate loaded separately does not match, because the
    // pointers differ.
    return held && found->second.Get() == held.Get();
}
