#pragma once
// The client end of the download back channel. Once the server has asked
// for it, every receive is answered with one arrival record (bytes received
// since the last record, microseconds since the transfer began) sent on the
// same socket; the server's dynamic throttling reads them. The channel
// begins with the byte 0x00, so its first transmission is 9 bytes.

#include <cstddef>
#include <cstdint>

#include "Sharewell/Base/BufferFiller.h"
#include "Sharewell/HTTP/Server/ArrivalTimeWriter.h"
#include "Sharewell/Time/Instant.h"

class ArrivalTimeBackChannel {
public:
    // Starts the clock and puts the leading 0x00 into the buffer.
    ArrivalTimeBackChannel();
    ArrivalTimeBackChannel(const ArrivalTimeBackChannel&) = delete;
    ArrivalTimeBackChannel& operator=(const ArrivalTimeBackChannel&) = delete;

    // Counts count received bytes; when records are wanted, adds one record
    // covering every byte since the last one and sends what the buffer holds
    // without blocking. What does not go out stays for the next time; when
    // the buffer has no room for a record the record waits (its bytes go
    // into the next one), so a peer that does not read never breaks the
    // transfer.
    void Arrived(int socket, std::size_t count, bool sendRecords);

    std::uint32_t GetReceivedTotal() const { return received_; }
    std::size_t GetPendingSize() const { return filler_.GetFilledSize(); }

private:
    std::uint32_t received_ = 0;
    std::uint32_t lastRecord_ = 0;
    TimeInterval start_;
    char buffer_[1024];
    BufferFiller filler_;
    ArrivalTimeWriter writer_;
};
