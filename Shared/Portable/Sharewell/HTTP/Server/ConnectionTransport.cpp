/*
 * Moves a connection's bytes over a plain TCP socket and turns the outcome of each system call
 * into a TransportResult. Receive, Send and SendFile repeat a call that a signal interrupted and
 * may move fewer bytes than asked, so the caller must go on from the reported count. Their other
 * errors pass through FromErrno, which tells a socket that is not ready from a broken connection.
 */
#include "Sharewell/HTTP/Server/ConnectionTransport.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include "Sharewell/HTTP/Server/SocketPoller.h"

ConnectionTransport::~ConnectionTransport() = default;

TransportResult ConnectionTransport::Handshake() { return TransportResult{}; }

bool ConnectionTransport::HasBufferedInput() const { return false; }

bool ConnectionTransport::CanCloseAtOnce() const { return false; }

namespace {

TransportResult FromErrno(unsigned want) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return TransportResult{TransportResult::kWouldBlock, 0, want};
    return TransportResult{TransportResult::kFailed, 0, 0};
}

}  // namespace

TransportResult PlainTransport::Receive(MutableData target) {
    for (;;) {
        // The target must have room: with a size of 0, recv returns 0, which would read as the
        // peer's close.
        const ssize_t got = ::recv(socket_, target.begin, target.size(), 0);
        if (got > 0) return TransportResult{TransportResult::kDone, static_cast<std::size_t>(got), 0};
        if (got == 0) return TransportResult{TransportResult::kClosed, 0, 0};
        if (errno != EINTR) return FromErrno(kPollRead);
    }
}

TransportResult PlainTransport::Send(ConstData data) {
    for (;;) {
        // MSG_NOSIGNAL: a peer that has gone gives EPIPE, never SIGPIPE.
        const ssize_t sent = ::send(socket_, data.begin, data.size(), MSG_NOSIGNAL);
        if (sent >= 0) return TransportResult{TransportResult::kDone, static_cast<std::size_t>(sent), 0};
        if (errno != EINTR) return FromErrno(kPollWrite);
    }
}

TransportResult PlainTransport::SendFile(int fileDescriptor, std::uint64_t offset, std::size_t count) {
    for (;;) {
        // sendfile advances this copy and leaves the descriptor's own file position alone, so a
        // retry starts from the same offset.
        off_t position = static_cast<off_t>(offset);
        const ssize_t sent = ::sendfile(socket_, fileDescriptor, &position, count);
        if (sent > 0) return TransportResult{TransportResult::kDone, static_cast<std::size_t>(sent), 0};
        if (sent == 0)  // the file became shorter than announced
            return TransportResult{TransportResult::kFailed, 0, 0};
        if (errno != EINTR) return FromErrno(kPollWrite);
    }
}

void PlainTransport::ShutdownOutput() { ::shutdown(socket_, SHUT_WR); }

bool PlainTransport::CanCloseAtOnce() const {
    int unread = 0;
    // A failed ioctl answers false, since nothing is then known about unread bytes.
    return ::ioctl(socket_, FIONREAD, &unread) == 0 && unread == 0;
}
