#pragma once
// A request to have an agent send its reports again, and the queue interface
// through which the report checks hand such requests to the resend worker.

#include <cstddef>
#include <cstdint>
#include <string>

struct ResendReportRequest {
    std::uint32_t ComputerID = 0;
    std::uint32_t Argument = 0;   // the last report number known (0: none)
    std::uint32_t Argument2 = 0;  // the end of the refused range
    std::string URL;              // this server's URL, through which it is sent

    bool operator==(const ResendReportRequest&) const = default;
};

// What the report checks need of the resend queue. The service's queue
// implements it; Push may block while the queue is full.
class ResendRequestSink {
public:
    virtual ~ResendRequestSink();
    virtual void Push(ResendReportRequest request) = 0;
    virtual std::size_t Size() = 0;
};

// The checks queue a request only while the queue holds fewer than this.
inline constexpr std::size_t kResendQueueLimit = 1000;
