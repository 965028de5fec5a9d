#include "Sharewell/OpenSSL/OpenSSLErrors.h"

#include <openssl/err.h>
#include <openssl/x509.h>

void ClearOpenSSLErrors() noexcept { ERR_clear_error(); }

std::string PeekOpenSSLErrorText() {
    const unsigned long code = ERR_peek_error();
    if (code == 0) return std::string();
    char text[256] = {};
    ERR_error_string_n(code, text, sizeof(text));
    return text;
}

ReadX509FileFailed::ReadX509FileFailed() : ExceptionPL("ReadX509File failed") {}

const char* CertificateChainDoesNotVerify::what() const noexcept { return X509_verify_cert_error_string(verifyError_); }
