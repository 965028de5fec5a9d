#pragma once
// The failures of the administration tool's OpenSSL wrappers: one class per
// operation, each named after it. A failing call's OpenSSL error queue is read
// into the exception and then emptied, so the reason OpenSSL gives reaches
// whoever reports the failure, and no stale entry is blamed on a later call.

#include <memory>
#include <string>

#include "Sharewell/Base/Exceptions.h"

// Base of the wrapper failures. Built where the failing call is seen: it
// takes the thread's error queue (oldest entry first, "; " between them) and
// empties it. `what` is the class name, followed by ": " and the queue's
// text when there was any.
class OpenSSLOperationFailed : public DebuggableException {
public:
    OpenSSLOperationFailed();
    const char* what() const noexcept override;
    // The queue's text as taken; empty when OpenSSL recorded nothing.
    const std::string& GetOpenSSLErrors() const { return *errors_; }

private:
    std::shared_ptr<const std::string> errors_;
    mutable std::shared_ptr<std::string> description_;
};

// Throws the failure when an OpenSSL call returned null.
template <class Failure, class T>
T* RequireToolPointer(T* result) {
    if (result == nullptr) throw Failure();
    return result;
}

// Throws the failure when an OpenSSL call returned 0 or less.
template <class Failure>
void RequireToolSuccess(int result) {
    if (result <= 0) throw Failure();
}

#define VNT_DECLARE_OPENSSL_FAILURE(Name)                     \
    class Name : public OpenSSLOperationFailed {              \
    public:                                                   \
        using OpenSSLOperationFailed::OpenSSLOperationFailed; \
    }

// Creating objects.
VNT_DECLARE_OPENSSL_FAILURE(CreateX509_NAME_Failed);
VNT_DECLARE_OPENSSL_FAILURE(CreateX509_REVOKED_Failed);
VNT_DECLARE_OPENSSL_FAILURE(CreateEmptyPublicKeyFailed);
VNT_DECLARE_OPENSSL_FAILURE(CreatePKCS7Failed);
VNT_DECLARE_OPENSSL_FAILURE(NewASN1IntegerFailed);
VNT_DECLARE_OPENSSL_FAILURE(NewASN1BitStringFailed);
VNT_DECLARE_OPENSSL_FAILURE(NewASN1OctetStringFailed);
VNT_DECLARE_OPENSSL_FAILURE(NewASN1UTCTimeNowFailed);
VNT_DECLARE_OPENSSL_FAILURE(NewASN1UTCTimeFailed);
VNT_DECLARE_OPENSSL_FAILURE(NewAuthorityKeyID_Failed);
VNT_DECLARE_OPENSSL_FAILURE(MakeX509Extension_Failed);
VNT_DECLARE_OPENSSL_FAILURE(NewBIOFailed);
VNT_DECLARE_OPENSSL_FAILURE(CreatePrivateKeyFailed);

// Setting and adding.
VNT_DECLARE_OPENSSL_FAILURE(SetX509Version_Failed);
VNT_DECLARE_OPENSSL_FAILURE(SetX509SerialNumber_Failed);
VNT_DECLARE_OPENSSL_FAILURE(SetX509SubjectName_Failed);
VNT_DECLARE_OPENSSL_FAILURE(SetX509NotBefore_Failed);
VNT_DECLARE_OPENSSL_FAILURE(SetX509NotAfter_Failed);
VNT_DECLARE_OPENSSL_FAILURE(SetX509PublicKey_Failed);
VNT_DECLARE_OPENSSL_FAILURE(AddCertificateExtension_Failed);
VNT_DECLARE_OPENSSL_FAILURE(SignX509_Failed);
VNT_DECLARE_OPENSSL_FAILURE(CertificateDoesNotMatchPrivateKey);
VNT_DECLARE_OPENSSL_FAILURE(AddX509_NAME_Entry_Failed);
VNT_DECLARE_OPENSSL_FAILURE(CopyX509_NAME_Failed);
VNT_DECLARE_OPENSSL_FAILURE(ASN1BitStringSetBitFailed);
VNT_DECLARE_OPENSSL_FAILURE(ASN1IntegerSetFailed);
VNT_DECLARE_OPENSSL_FAILURE(ASN1OctetStringSetFailed);
VNT_DECLARE_OPENSSL_FAILURE(SetCRLIssuerName_Failed);
VNT_DECLARE_OPENSSL_FAILURE(SetCRLLastUpdate_Failed);
VNT_DECLARE_OPENSSL_FAILURE(SetCRLVersion_Failed);
VNT_DECLARE_OPENSSL_FAILURE(AddCRLExtension_Failed);
VNT_DECLARE_OPENSSL_FAILURE(AddX509_REVOKED_Failed);
VNT_DECLARE_OPENSSL_FAILURE(SortCRL_Failed);
VNT_DECLARE_OPENSSL_FAILURE(SignCRL_Failed);
VNT_DECLARE_OPENSSL_FAILURE(DuplicateCRLFailed);
VNT_DECLARE_OPENSSL_FAILURE(SetX509_REVOKEDSerialNumber_Failed);
VNT_DECLARE_OPENSSL_FAILURE(SetX509_REVOKEDRevocationDate_Failed);
VNT_DECLARE_OPENSSL_FAILURE(PKCS7AddCertificateFailed);
VNT_DECLARE_OPENSSL_FAILURE(PKCS7AddRevocationListFailed);
VNT_DECLARE_OPENSSL_FAILURE(PKCS7AddSignerFailed);
VNT_DECLARE_OPENSSL_FAILURE(PKCS7AddSignedAttributeFailed);
VNT_DECLARE_OPENSSL_FAILURE(PKCS7FinalFailed);
VNT_DECLARE_OPENSSL_FAILURE(NewX509AttributeFailed);

// Keys, BIOs, encodings.
VNT_DECLARE_OPENSSL_FAILURE(ReadPrivateKeyFailed);
VNT_DECLARE_OPENSSL_FAILURE(WritePrivateKeyFailed);
VNT_DECLARE_OPENSSL_FAILURE(BIO_read_filenameFailed);
VNT_DECLARE_OPENSSL_FAILURE(BIO_write_filenameFailed);
VNT_DECLARE_OPENSSL_FAILURE(ReadMemBIOFailed);
VNT_DECLARE_OPENSSL_FAILURE(BIOReadFailed);
VNT_DECLARE_OPENSSL_FAILURE(ReadX509StackFailed);
VNT_DECLARE_OPENSSL_FAILURE(WriteX509StackFailed);
VNT_DECLARE_OPENSSL_FAILURE(PEMWriteX509Failed);
VNT_DECLARE_OPENSSL_FAILURE(PrintX509Failed);
VNT_DECLARE_OPENSSL_FAILURE(WriteSMIMEFailed);
VNT_DECLARE_OPENSSL_FAILURE(MakeAuthorityKeyID_Failed);
