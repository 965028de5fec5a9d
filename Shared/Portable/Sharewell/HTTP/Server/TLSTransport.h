#pragma once
// HTTPS: the server's TLS context and the transport of one TLS connection,
// both over OpenSSL. The handshake and every read and write run without
// blocking inside the connection manager's loop.

#include <openssl/types.h>

#include <memory>
#include <string>
#include <vector>

#include "Sharewell/HTTP/Server/ConnectionTransport.h"

// The certificate, private key and security level the server offers.
class TLSContext {
public:
    // The security level the library applies unless told otherwise.
    static constexpr int kLibraryDefaultSecurityLevel = -1;

    // certificateFile holds the certificate chain and the private key in PEM.
    // securityLevel 0 to 5 replaces the library's default level; 0 accepts
    // the 1024-bit keys and SHA-1 signatures of older deployments.
    // TLSSetupError, with the library's reason, when anything is refused.
    TLSContext(const std::string& certificateFile, int securityLevel);
    TLSContext(const TLSContext&) = delete;
    TLSContext& operator=(const TLSContext&) = delete;
    ~TLSContext();

    SSL_CTX* Get() const { return context_; }

private:
    SSL_CTX* context_ = nullptr;
};

// The transport of one accepted socket (not owned) over a TLS context.
class TLSTransport : public ConnectionTransport {
public:
    // TLSSetupError when the connection object cannot be made.
    TLSTransport(int socket, const TLSContext& context);
    ~TLSTransport() override;

    TransportResult Handshake() override;
    TransportResult Receive(MutableData target) override;
    TransportResult Send(ConstData data) override;
    // Reads the file into a buffer of its own and sends that.
    TransportResult SendFile(int fileDescriptor, std::uint64_t offset, std::size_t count) override;
    bool HasBufferedInput() const override;
    void ShutdownOutput() override;

private:
    TransportResult Outcome(int result, std::size_t bytes);

    SSL* ssl_ = nullptr;
    std::vector<char> fileBuffer_;
};

// The text of the library's most recent error on this thread (the queue is cleared).
std::string DescribeTLSError();
