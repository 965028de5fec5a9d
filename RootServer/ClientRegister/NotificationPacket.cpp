/*
 * Builds notification packets and sends them through one IPv4 datagram socket, by two paths. Send
 * gives a single packet to the system at once, while SendRepeated copies its repetitions into a
 * fixed group that Flush hands over with sendmmsg. The group goes out when a further datagram
 * finds it full, on an explicit Flush, or in the destructor, so a failure can surface in a later
 * call than the one that gathered the packet. The sender takes no lock, so calls on one object
 * must not overlap.
 */
#include "RootServer/ClientRegister/NotificationPacket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "RootServer/ClientRegister/NotificationPacketInternal.h"
#include "RootServer/ClientRegister/PingTypes.h"
#include "Sharewell/Log/IgnoredFailure.h"

namespace {

void AppendBigEndian32(std::string& bytes, std::uint32_t value) {
    // The shifts run 24, 16, 8, 0, so 0x01020304 becomes the bytes 01 02 03 04 on any host.
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((value >> shift) & 0xFFu));
}

}  // namespace

bool PingPacketHasSecondArgument(std::uint32_t type) {
    return type == kPingGatherHash || type == kPingForceRefreshHash || type == kPingQuickForceRefreshHash ||
           type == kPingGatherHashMV;
}

std::string BuildPingPacket(std::uint32_t type, std::uint32_t argument, std::uint32_t argument2,
                            std::uint32_t sequence) {
    // One value decides both the flag byte and the extra field, so they cannot disagree. Without
    // the field the length is 4 + 1 + 3 * 4 + 4 = 21 bytes, with it 25.
    const bool second = PingPacketHasSecondArgument(type);
    std::string packet;
    // The longest packet also sets the size of Datagram::bytes. A longer layout must enlarge that
    // array too, because SendRepeated copies into it without a length check.
    packet.reserve(25);
    packet.append("VNT1");
    packet.push_back(second ? '1' : '0');
    AppendBigEndian32(packet, sequence);
    AppendBigEndian32(packet, type);
    AppendBigEndian32(packet, argument);
    if (second) AppendBigEndian32(packet, argument2);
    packet.append("DONE");
    return packet;
}

BITSUDPSender::BITSUDPSender(std::uint16_t port, std::uint32_t repetitions)
    : port_(port), repetitions_(repetitions == 0 ? 1 : (repetitions > 8 ? 8 : repetitions)) {
    socket_ = DescriptorHandle(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket_.IsOpen()) {
        std::printf("ERROR: unable to create socket (Error #%i).\n", errno);
        throw SocketError();
    }
}

void BITSUDPSender::Send(std::uint32_t type, std::uint32_t argument, std::uint32_t argument2, std::uint32_t address,
                         std::uint32_t sequence) {
    if (address == INADDR_NONE) return;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port_);
    target.sin_addr.s_addr = htonl(address);
    const std::string packet = BuildPingPacket(type, argument, argument2, sequence);
    const ssize_t sent = ::sendto(socket_.Get(), packet.data(), packet.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&target), sizeof target);
    if (sent < 0) {
        std::printf("ERROR: unable to send packet (Error #%i).\n", errno);
        throw SocketError();
    }
    if (static_cast<std::size_t>(sent) != packet.size()) {
        std::printf("Error: %i bytes of message sent, %i expected.\n", static_cast<int>(sent),
                    static_cast<int>(packet.size()));
        throw SocketError();
    }
}

BITSUDPSender::~BITSUDPSender() {
    // An exception leaving a destructor would end the program, so a failure is only logged here. A
    // caller that must know whether the last packets went out has to call Flush itself first.
    try {
        Flush();
    } catch (...) {
        // The cycle that owned the sender has ended with its own failure.
        static LogRateLimit limit;
        LogIgnoredFailure(limit, "Could not send the last notification packets to port " + std::to_string(port_));
    }
}

std::uint32_t BITSUDPSender::SendRepeated(std::uint32_t type, std::uint32_t argument, std::uint32_t argument2,
                                          std::uint32_t address, std::uint32_t& sentCount, std::uint32_t sequence) {
    // Chosen once before the loop, so all repetitions carry the same number.
    if (sequence == 0) sequence = NewPingSequenceNumber(type);
    const std::string packet = BuildPingPacket(type, argument, argument2, sequence);
    for (std::uint32_t i = 0; i < repetitions_; ++i) {
        if (address != INADDR_NONE) {
            // Flushing before the write keeps the index inside group_: the 257th datagram first
            // sends the 256 already held. If that Flush throws, this datagram has not been
            // gathered.
            if (gathered_ == kGroup) Flush();
            Datagram& datagram = group_[gathered_++];
            std::memcpy(datagram.bytes, packet.data(), packet.size());
            datagram.size = packet.size();
            datagram.address = address;
        }
        // Counts repetitions, so it rises for INADDR_NONE too, although nothing is gathered for
        // that address.
        ++sentCount;
    }
    return sequence;
}

void BITSUDPSender::Flush() {
    // The message headers point into targets, vectors and group_, so all of them must stay
    // unchanged until the loop below has finished.
    sockaddr_in targets[kGroup];
    iovec vectors[kGroup];
    mmsghdr messages[kGroup];
    std::memset(messages, 0, sizeof(mmsghdr) * gathered_);
    for (std::size_t i = 0; i < gathered_; ++i) {
        targets[i] = sockaddr_in{};
        targets[i].sin_family = AF_INET;
        targets[i].sin_port = htons(port_);
        targets[i].sin_addr.s_addr = htonl(group_[i].address);
        vectors[i] = iovec{group_[i].bytes, group_[i].size};
        messages[i].msg_hdr.msg_name = &targets[i];
        messages[i].msg_hdr.msg_namelen = sizeof targets[i];
        messages[i].msg_hdr.msg_iov = &vectors[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    std::size_t done = 0;
    // sendmmsg may take fewer messages than offered: if 100 of 256 go out, the next call starts at
    // index 100 with 156 left. With nothing gathered, no system call is made.
    while (done < gathered_) {
        const int sent = ::sendmmsg(socket_.Get(), messages + done, static_cast<unsigned>(gathered_ - done), 0);
        if (sent < 0) {
            if (errno == EINTR) continue;
            // Saved first, since later calls may change errno.
            const int error = errno;
            // Emptying the group before the throw drops what was not sent, so neither a later
            // Flush nor the destructor tries the same datagrams again.
            gathered_ = 0;
            std::printf("ERROR: unable to send packet (Error #%i).\n", error);
            throw SocketError();
        }
        for (int i = 0; i < sent; ++i) {
            const std::size_t expected = group_[done + static_cast<std::size_t>(i)].size;
            // The kernel writes into msg_len the bytes sent for each message it accepted, so only
            // the messages of this call are compared.
            if (messages[done + static_cast<std::size_t>(i)].msg_len != expected) {
                gathered_ = 0;
                std::printf("Error: %i bytes of message sent, %i expected.\n",
                            static_cast<int>(messages[done + static_cast<std::size_t>(i)].msg_len),
                            static_cast<int>(expected));
                throw SocketError();
            }
        }
        done += static_cast<std::size_t>(sent);
    }
    gathered_ = 0;
}
