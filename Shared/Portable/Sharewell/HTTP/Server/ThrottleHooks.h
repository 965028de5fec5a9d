#pragma once
// Transfer throttling for every connection of a protocol
// (HTTPProtocol::SetConnectionHooks). For each response it reads the
// throttle the request asks for (ThrottleRequest.h) and puts a ThrottleChain
// on the connection:
//
// - a fixed rate: a bucket of the connection's own, or, with a throttle
//   group, the group's bucket shared by every connection naming the group;
// - the server's ThrottleKBPS (KBPS counted in 1024 bytes): one bucket
//   shared by every connection of the server;
// - dynamic throttling: a bucket whose rate DynamicThrottle sets from the
//   client's back channel. The server asks for the back channel with the
//   response header "x-vnt-sendbackchannel: 1" on the heads it builds (files
//   and errors); the bytes the client then sends during the response are
//   parsed as arrival-time records. Without dynamic throttling no back
//   channel is asked for and bytes the client sends are left to the
//   connection.
//
// Runs on the connection manager's thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "Sharewell/HTTP/Server/ArrivalTimeParser.h"
#include "Sharewell/HTTP/Server/ConnectionHooks.h"
#include "Sharewell/HTTP/Server/ThrottleChain.h"
#include "Sharewell/HTTP/Server/ThrottleDynamic.h"
#include "Sharewell/HTTP/Server/ThrottleGroup.h"

class ThrottleHooks : public ConnectionHooks {
public:
    void ResponseStarting(HTTPConnection& connection, std::string* headLines) override;
    std::size_t ReceivedWhileResponding(HTTPConnection& connection, ConstData data) override;
    void ResponseEnded(HTTPConnection& connection, bool completed) override;

    ThrottleGroupRegistry& GetGroups() { return groups_; }
    // Back-channel records read so far, over all connections.
    std::uint64_t GetBackChannelRecordCount() const { return backChannelRecords_; }
    // Responses under dynamic throttling now.
    std::size_t GetDynamicCount();

private:
    struct Dynamic {
        std::shared_ptr<ThrottleChain> chain;  // holds the bucket the throttle sets
        std::unique_ptr<DynamicThrottle> throttle;
        std::unique_ptr<ArrivalTimeParser> parser;
    };

    std::shared_ptr<ThrottleGroup> ServerGroup(double bytesPerSecond);

    ThrottleGroupRegistry groups_;
    std::mutex mutex_;
    std::shared_ptr<ThrottleGroup> serverGroup_;
    std::map<const HTTPConnection*, Dynamic> dynamic_;
    std::atomic<std::uint64_t> backChannelRecords_{0};
};
