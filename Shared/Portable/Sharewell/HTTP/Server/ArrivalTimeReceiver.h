#pragma once
// The arrival-time records of a client's back channel. While a client
// downloads a throttled response it may send the server, for each receive,
// how many bytes arrived and when; the server's dynamic throttling reads them
// to see how fast the data really reaches the client.
//
// On the wire the back channel is one byte 0x00 followed by 8-byte records:
// the low 32 bits of the byte count, then the low 32 bits of the client's
// clock in microseconds, each most significant byte first.

#include <cstdint>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/Exceptions.h"

VNT_DECLARE_EXCEPTION(DataTooSmall, DebuggableException);

class ArrivalTimeReceiver {
public:
    virtual ~ArrivalTimeReceiver();
    virtual void Begin();
    // offset: bytes received before this sample; count: bytes in it; time:
    // the client's clock in microseconds.
    virtual void Receive(std::uint64_t offset, std::uint64_t count, std::uint64_t time) = 0;
    virtual void End();
};

// Writes 4 bytes, most significant first, and advances the output past them;
// DataTooSmall (nothing written) when fewer than 4 bytes remain.
void WriteUInt32BigEndian(std::uint32_t value, MutableData& output);
// Reads 4 bytes, most significant first.
std::uint32_t ReadUInt32BigEndian(const char* bytes);
