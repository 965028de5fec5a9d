/*
 * Defines the error members that need a fixed message or a call into OpenSSL, whose headers
 * OpenSSLErrors.h does not include.
 */
#include "Sharewell/OpenSSL/OpenSSLErrors.h"

#include <openssl/err.h>
#include <openssl/x509.h>

void ClearOpenSSLErrors() noexcept { ERR_clear_error(); }

ReadX509FileFailed::ReadX509FileFailed() : ExceptionPL("ReadX509File failed") {}

const char* CertificateChainDoesNotVerify::what() const noexcept { return X509_verify_cert_error_string(verifyError_); }
