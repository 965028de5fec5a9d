/*
 * Builds a chain of buckets when a response starts, hands it to the connection, and for dynamic
 * throttling keeps an entry keyed by the connection until the response ends. Bytes received in
 * between go through that entry's parser to its DynamicThrottle, which adjusts a bucket in the
 * same chain. The mutex guards the entries and the server-wide group; the named groups have a lock
 * of their own.
 */
#include "Sharewell/HTTP/Server/ThrottleHooks.h"

#include "Sharewell/HTTP/Server/HTTPConnection.h"
#include "Sharewell/HTTP/Server/ThrottleChain.h"
#include "Sharewell/HTTP/Server/ThrottleRequest.h"

std::shared_ptr<ThrottleGroup> ThrottleHooks::ServerGroup(double bytesPerSecond) {
    const auto now = ThrottleGroup::Clock::now();
    // Called with mutex_ held, which guards serverGroup_.
    if (!serverGroup_)
        serverGroup_ = std::make_shared<ThrottleGroup>(bytesPerSecond, now);
    else if (serverGroup_->GetRate() != bytesPerSecond)
        serverGroup_->SetRate(bytesPerSecond, now);
    return serverGroup_;
}

void ThrottleHooks::ResponseStarting(HTTPConnection& connection, std::string* headLines) {
    const auto now = ThrottleGroup::Clock::now();
    const HTTPConnectionSettings& settings = connection.GetSettings();
    const ThrottleRequest wanted = ReadThrottleRequest(connection.GetRequest(), settings);

    auto chain = std::make_shared<ThrottleChain>();
    if (wanted.bytesPerSecond > 0) {
        if (!wanted.group.empty())
            chain->AddGroup(groups_.Join(wanted.group, wanted.bytesPerSecond, now));
        else
            chain->AddBucket(wanted.bytesPerSecond, now);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (settings.throttleKBPS > 0) chain->AddGroup(ServerGroup(settings.throttleKBPS * 1024.0));
    // emplace leaves an existing key untouched, so an entry from an earlier response must go
    // first.
    dynamic_.erase(&connection);
    if (wanted.dynamicEnabled) {
        // DynamicThrottle needs a bucket to refer to before it can name the initial rate, so the
        // bucket starts unlimited and is set just below.
        ThrottleTokenBucket& bucket = chain->AddBucket(DynamicThrottle::kUnlimited, now);
        Dynamic entry;
        entry.chain = chain;
        entry.throttle = std::make_unique<DynamicThrottle>(bucket, wanted.dynamicMinBytesPerSecond,
                                                           wanted.dynamicMaxBytesPerSecond, wanted.dynamicFraction);
        bucket.SetRate(entry.throttle->InitialRate(), now);
        // With no head to add to, no back channel is asked for and no parser is made, so
        // ReceivedWhileResponding returns 0.
        if (headLines) {
            *headLines += "x-vnt-sendbackchannel: 1\r\n";
            entry.parser = std::make_unique<ArrivalTimeParser>(*entry.throttle);
        }
        dynamic_.emplace(&connection, std::move(entry));
    }
    if (!chain->IsEmpty()) connection.SetTransferThrottle(std::move(chain));
}

std::size_t ThrottleHooks::ReceivedWhileResponding(HTTPConnection& connection, ConstData data) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = dynamic_.find(&connection);
    if (found == dynamic_.end() || !found->second.parser) return 0;
    ArrivalTimeParser& parser = *found->second.parser;
    // The parser counts over its own lifetime; adding the difference keeps the total right across
    // calls and connections.
    const std::uint64_t before = parser.GetRecordCount();
    parser.Feed(data);
    backChannelRecords_ += parser.GetRecordCount() - before;
    return data.size();
}

void ThrottleHooks::ResponseEnded(HTTPConnection& connection, bool) {
    std::lock_guard<std::mutex> lock(mutex_);
    dynamic_.erase(&connection);
}

std::size_t ThrottleHooks::GetDynamicCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return dynamic_.size();
}
