#pragma once
// The failures of the OpenSSL wrappers, one class per kind. Every wrapper
// that sees an OpenSSL call fail empties the thread's OpenSSL error queue
// before it throws, so no stale entry is blamed on a later call.

#include <string>

#include "Sharewell/Base/Exceptions.h"

// Empties the calling thread's OpenSSL error queue.
void ClearOpenSSLErrors() noexcept;

// Empties the queue and throws the failure.
template <class Failure, class... Arguments>
[[noreturn]] void ThrowOpenSSLFailure(Arguments&&... arguments) {
    ClearOpenSSLErrors();
    throw Failure(static_cast<Arguments&&>(arguments)...);
}

// Returns the pointer an OpenSSL call gave, or throws the failure when it is
// null.
template <class Failure, class T>
T* RequireOpenSSLPointer(T* result) {
    if (result == nullptr) ThrowOpenSSLFailure<Failure>();
    return result;
}

// Throws the failure when an OpenSSL call returned 0 or less.
template <class Failure>
void RequireOpenSSLSuccess(int result) {
    if (result <= 0) ThrowOpenSSLFailure<Failure>();
}

// Set-up, holders and digests.
VNT_DECLARE_EXCEPTION(OpenSSLInitializationFailed, DebuggableException);
VNT_DECLARE_EXCEPTION(CreateObjectFailed, DebuggableException);
VNT_DECLARE_EXCEPTION(CreateX509StackFailed, DebuggableException);
VNT_DECLARE_EXCEPTION(PushX509Failed, DebuggableException);
VNT_DECLARE_EXCEPTION(CreateX509CRLStackFailed, DebuggableException);
VNT_DECLARE_EXCEPTION(PushX509CRLFailed, DebuggableException);
VNT_DECLARE_EXCEPTION(DuplicatePKCS7Failed, DebuggableException);
VNT_DECLARE_EXCEPTION(CreateBIOFailed, DebuggableException);
VNT_DECLARE_EXCEPTION(DigestFailed, DebuggableException);
VNT_DECLARE_EXCEPTION(HashValueTooLong, DebuggableException);

// Certificates.
VNT_DECLARE_EXCEPTION(CreateX509Failed, DebuggableException);
VNT_DECLARE_EXCEPTION(EncodeX509Failed, DebuggableException);
VNT_DECLARE_EXCEPTION(SetX509IssuerName_Failed, DebuggableException);
VNT_DECLARE_EXCEPTION(ReadCertificateNameFailed, DebuggableException);

// A PEM certificate file that cannot be read.
class ReadX509FileFailed : public ExceptionPL {
public:
    ReadX509FileFailed();
};

// Private certificate objects.
VNT_DECLARE_EXCEPTION(GetVNTIntendedSiteFailed, DebuggableException);
VNT_DECLARE_EXCEPTION(IntendedSiteDoesNotMatch, DebuggableException);
VNT_DECLARE_EXCEPTION(IntendedSiteNotPresent, DebuggableException);

// Revocation lists.
VNT_DECLARE_EXCEPTION(CreateX509_CRL_Failed, DebuggableException);
VNT_DECLARE_EXCEPTION(ReadX509_CRLFailed, DebuggableException);
VNT_DECLARE_EXCEPTION(EncodeX509_CRLFailed, DebuggableException);

// Chain building and verification.
VNT_DECLARE_EXCEPTION(CreateX509StoreFailed, DebuggableException);
VNT_DECLARE_EXCEPTION(AddCertificateToStoreFailed, DebuggableException);
VNT_DECLARE_EXCEPTION(CreateX509StoreContextFailed, DebuggableException);

// The policy holds no trusted certificates, or the chain does not lead to one.
VNT_DECLARE_EXCEPTION(NoTrustedCertificates, DebuggableException);

// The chain of a certificate does not verify; carries OpenSSL's verification
// error code and describes itself by its text.
class CertificateChainDoesNotVerify : public NoTrustedCertificates {
public:
    explicit CertificateChainDoesNotVerify(int verifyError) : verifyError_(verifyError) {}
    int GetVerifyError() const noexcept { return verifyError_; }
    const char* what() const noexcept override;

private:
    int verifyError_;
};

// A certificate of a verified chain is listed by the newest revocation list
// of its issuer.
VNT_DECLARE_EXCEPTION(CertificateRevoked, DebuggableException);

// A policy refused a chain that verified.
VNT_DECLARE_EXCEPTION(CertificateChainIsUnauthorizedForUnknownReason, DebuggableException);

// Signed messages.
VNT_DECLARE_EXCEPTION(ReadPKCS7Failed, DebuggableException);
VNT_DECLARE_EXCEPTION(NotASignedMessage, DebuggableException);

// No signature of a message verified over its content.
VNT_DECLARE_EXCEPTION(NoVerifiedSignature, DebuggableException);
// Signatures verified, but no signer was authorized by the policies. The
// subclasses tell why the first refused signer was refused; callers that do
// not care catch NoAuthorizedSignature.
VNT_DECLARE_EXCEPTION(NoAuthorizedSignature, DebuggableException);
// The signer's chain does not lead to a trusted certificate.
VNT_DECLARE_EXCEPTION(SignerChainNotTrusted, NoAuthorizedSignature);
// A certificate of the signer's chain is revoked.
VNT_DECLARE_EXCEPTION(SignerCertificateRevoked, NoAuthorizedSignature);
// The chain is trusted, but the policy does not authorize it.
VNT_DECLARE_EXCEPTION(SignerChainNotAuthorized, NoAuthorizedSignature);
// The signer's certificate is not meant for the site.
VNT_DECLARE_EXCEPTION(SignerNotIntendedForSite, NoAuthorizedSignature);
