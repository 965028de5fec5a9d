#pragma once
// The client side of the back channel: turns each arrival sample into the
// bytes of the wire format (see ArrivalTimeReceiver.h), written to a data
// receiver, typically a BufferFiller that the sender drains into the socket.

#include <cstdint>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/HTTP/Server/ArrivalTimeReceiver.h"

class ArrivalTimeWriter : public ArrivalTimeReceiver {
public:
    explicit ArrivalTimeWriter(DataReceiver& output) : output_(output) {}

    // Zeroes the byte total, begins the output and sends it the byte 0x00.
    void Begin() override;
    // One 8-byte record: the low 32 bits of count and of time, big-endian;
    // count is added to the total. offset is not written: the reader counts.
    void Receive(std::uint64_t offset, std::uint64_t count, std::uint64_t time) override;
    // Ends the output.
    void End() override;

    std::uint64_t GetTotal() const { return total_; }

private:
    DataReceiver& output_;
    std::uint64_t total_ = 0;
};
