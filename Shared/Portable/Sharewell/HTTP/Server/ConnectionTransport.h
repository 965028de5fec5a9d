#pragma once
// How a connection moves bytes: straight over the socket, or through TLS.
// Every call is non-blocking; a call that cannot go on says which readiness
// (read or write) it waits for, since a TLS write may need to read first.

#include <cstddef>
#include <cstdint>

#include "Sharewell/Base/ConstData.h"

struct TransportResult {
    enum Status {
        kDone,        // bytes moved (or the handshake is complete)
        kWouldBlock,  // try again once the socket is ready for `want`
        kClosed,      // the peer ended the stream in order
        kFailed,      // the connection is broken
    };
    Status status = kDone;
    std::size_t bytes = 0;
    unsigned want = 0;  // kPollRead and/or kPollWrite, for kWouldBlock
};

class ConnectionTransport {
public:
    virtual ~ConnectionTransport();

    // Completes the opening of the stream (the TLS handshake); plain sockets are ready at once.
    virtual TransportResult Handshake();
    virtual TransportResult Receive(MutableData target) = 0;
    virtual TransportResult Send(ConstData data) = 0;
    // Sends up to count bytes of an open file from offset.
    virtual TransportResult SendFile(int fileDescriptor, std::uint64_t offset, std::size_t count) = 0;
    // Received data held inside the transport, which no socket readiness will announce.
    virtual bool HasBufferedInput() const;
    // Whether the stream may end with a plain close now: nothing of the
    // peer's is unread (unread bytes would turn the close into a reset) and
    // the transport owes the peer no closing message of its own. False
    // unless the transport knows.
    virtual bool CanCloseAtOnce() const;
    // Ends the output in order (TCP half-close, TLS close notification).
    virtual void ShutdownOutput() = 0;
};

// The transport of a plain TCP socket (not owned). Sends pass MSG_NOSIGNAL;
// sendfile cannot, nor can the TLS library's writes, which is why the
// connection manager's Initialize ignores SIGPIPE for the process.
class PlainTransport : public ConnectionTransport {
public:
    explicit PlainTransport(int socket) : socket_(socket) {}

    TransportResult Receive(MutableData target) override;
    TransportResult Send(ConstData data) override;
    TransportResult SendFile(int fileDescriptor, std::uint64_t offset, std::size_t count) override;
    void ShutdownOutput() override;
    bool CanCloseAtOnce() const override;

private:
    int socket_;
};
