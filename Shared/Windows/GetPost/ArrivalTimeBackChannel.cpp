#include "Windows/GetPost/ArrivalTimeBackChannel.h"

#include <sys/socket.h>

#include "Sharewell/Time/Clock.h"

ArrivalTimeBackChannel::ArrivalTimeBackChannel()
    : start_(GetPerformanceCounterTime()), filler_(MutableData(buffer_, sizeof buffer_)), writer_(filler_) {
    writer_.Begin();
}

void ArrivalTimeBackChannel::Arrived(int socket, std::size_t count, bool sendRecords) {
    received_ += static_cast<std::uint32_t>(count);
    if (!sendRecords) return;
    if (filler_.GetRoom() >= 8) {
        const TimeInterval elapsed = GetPerformanceCounterTime() - start_;
        writer_.Receive(lastRecord_, received_ - lastRecord_, static_cast<std::uint64_t>(elapsed.GetMicroseconds()));
        lastRecord_ = received_;
    }
    const ConstData pending = filler_.GetFilled();
    if (pending.empty()) return;
    const ssize_t sent = ::send(socket, pending.begin, pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) filler_.Consume(static_cast<std::size_t>(sent));
}
