#include "Sharewell/HTTP/Server/TLSTransport.h"

#include <errno.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <algorithm>

#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/HTTP/Server/SocketPoller.h"

std::string DescribeTLSError() {
    std::string text;
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.empty()) text += "; ";
        text += buffer;
    }
    return text.empty() ? "unknown TLS error" : text;
}

TLSContext::TLSContext(const std::string& certificateFile, int securityLevel) {
    ERR_clear_error();
    context_ = SSL_CTX_new(TLS_server_method());
    if (!context_) throw TLSSetupError("Unable to create the TLS context: " + DescribeTLSError());
    if (securityLevel != kLibraryDefaultSecurityLevel) SSL_CTX_set_security_level(context_, securityLevel);
    SSL_CTX_set_mode(context_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(context_, certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, certificateFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context_) != 1) {
        const std::string reason = DescribeTLSError();
        SSL_CTX_free(context_);
        context_ = nullptr;
        throw TLSSetupError("Unable to load the certificate file " + certificateFile + ": " + reason);
    }
}

TLSContext::~TLSContext() { SSL_CTX_free(context_); }

TLSTransport::TLSTransport(int socket, const TLSContext& context) {
    ERR_clear_error();
    ssl_ = SSL_new(context.Get());
    if (!ssl_ || SSL_set_fd(ssl_, socket) != 1) {
        SSL_free(ssl_);
        throw TLSSetupError("Unable to create a TLS connection: " + DescribeTLSError());
    }
    SSL_set_accept_state(ssl_);
}

TLSTransport::~TLSTransport() { SSL_free(ssl_); }

TransportResult TLSTransport::Outcome(int result, std::size_t bytes) {
    if (result > 0) return TransportResult{TransportResult::kDone, bytes, 0};
    const int error = SSL_get_error(ssl_, result);
    switch (error) {
        case SSL_ERROR_WANT_READ: return TransportResult{TransportResult::kWouldBlock, 0, kPollRead};
        case SSL_ERROR_WANT_WRITE: return TransportResult{TransportResult::kWouldBlock, 0, kPollWrite};
        case SSL_ERROR_ZERO_RETURN: return TransportResult{TransportResult::kClosed, 0, 0};
        default: ERR_clear_error(); return TransportResult{TransportResult::kFailed, 0, 0};
    }
}

TransportResult TLSTransport::Handshake() {
    ERR_clear_error();
    return Outcome(SSL_do_handshake(ssl_), 0);
}

TransportResult TLSTransport::Receive(MutableData target) {
    ERR_clear_error();
    std::size_t got = 0;
    const int result = SSL_read_ex(ssl_, target.begin, target.size(), &got);
    return Outcome(result, got);
}

TransportResult TLSTransport::Send(ConstData data) {
    ERR_clear_error();
    std::size_t sent = 0;
    const int result = SSL_write_ex(ssl_, data.begin, data.size(), &sent);
    return Outcome(result, sent);
}

TransportResult TLSTransport::SendFile(int fileDescriptor, std::uint64_t offset, std::size_t count) {
    // A write that must be repeated is repeated with the same bytes: they are
    // read again from the same offset.
    fileBuffer_.resize(16384);
    const std::size_t wanted = std::min(count, fileBuffer_.size());
    ssize_t got;
    do {
        got = ::pread(fileDescriptor, fileBuffer_.data(), wanted, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return TransportResult{TransportResult::kFailed, 0, 0};
    return Send(ConstData(fileBuffer_.data(), static_cast<std::size_t>(got)));
}

bool TLSTransport::HasBufferedInput() const { return SSL_pending(ssl_) > 0; }

void TLSTransport::ShutdownOutput() {
    ERR_clear_error();
    SSL_shutdown(ssl_);
    ERR_clear_error();
}
