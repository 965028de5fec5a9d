#pragma once
// The UDP packet that tells an agent to act, and the socket that sends it.
//
//   offset 0   "VNT1"
//          4   "1" for types 9, 10, 11 and 16 (they carry a second argument), else "0"
//          5   ping sequence number, 4 bytes big-endian
//          9   type code
//         13   argument
//         17   second argument (only when byte 4 is "1")
//   17 or 21   "DONE"
//
// 21 or 25 bytes in all.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Base/Exceptions.h"

// A socket operation of the notification sender failed.
class SocketError : public ExceptionPL {
public:
    SocketError() : ExceptionPL("Error: socket operation failed.") {}
};

// True for the types whose packet carries the second argument.
bool PingPacketHasSecondArgument(std::uint32_t type);

// An IPv4 datagram socket that sends notification packets to one port,
// each packet repeated 1 to 8 times. SendRepeated gathers the datagrams and
// sends them in groups (one system call per group); Flush sends what is
// gathered, and the destructor flushes, ignoring failures.
class BITSUDPSender {
public:
    // repetitions 0 becomes 1, above 8 becomes 8. SocketError (after a line
    // on standard output) when the socket cannot be opened.
    BITSUDPSender(std::uint16_t port, std::uint32_t repetitions);
    ~BITSUDPSender();
    BITSUDPSender(const BITSUDPSender&) = delete;
    BITSUDPSender& operator=(const BITSUDPSender&) = delete;

    std::uint32_t GetRepetitionCount() const { return repetitions_; }

    // Sends one packet to the address (first octet high). The address
    // 255.255.255.255 is no address: nothing is sent. SocketError (after a
    // line on standard output) when the send fails or is short.
    void Send(std::uint32_t type, std::uint32_t argument, std::uint32_t argument2, std::uint32_t address,
              std::uint32_t sequence);
    // Gathers the packet repetition-count times, adding one to sentCount for
    // each; a sequence number of 0 is replaced by a new one. Returns the
    // sequence number used. A full group is sent at once.
    std::uint32_t SendRepeated(std::uint32_t type, std::uint32_t argument, std::uint32_t argument2,
                               std::uint32_t address, std::uint32_t& sentCount, std::uint32_t sequence);
    // Sends every gathered datagram; SocketError (after a line on standard
    // output) when the system refuses one.
    void Flush();

private:
    static constexpr std::size_t kGroup = 256;

    struct Datagram {
        unsigned char bytes[25];
        std::size_t size;
        std::uint32_t address;
    };

    DescriptorHandle socket_;
    std::uint16_t port_;
    std::uint32_t repetitions_;
    Datagram group_[kGroup];
    std::size_t gathered_ = 0;
};
