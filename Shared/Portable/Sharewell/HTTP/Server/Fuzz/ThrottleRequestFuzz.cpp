// Fuzz target of download throttling as a client asks for it: the first
// bytes give the server's throttle settings, then comes a request head
// whose throttle headers are read, and the bytes after the head are the
// client's back channel, fed in pieces of a size the input chooses to the
// dynamic throttle the request asked for. The request's values hold their
// rules (no group without a rate; a minimum above the maximum is cut to
// it), the bucket's rate stays between the throttle's bounds, and the
// records read, written again in the channel's form, read back the same.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/HTTP/Server/ArrivalTimeParser.h"
#include "Sharewell/HTTP/Server/ArrivalTimeWriter.h"
#include "Sharewell/HTTP/Server/HTTPConnectionSettings.h"
#include "Sharewell/HTTP/Server/HTTPRequest.h"
#include "Sharewell/HTTP/Server/ThrottleDynamic.h"
#include "Sharewell/HTTP/Server/ThrottleRequest.h"
#include "Sharewell/HTTP/Server/ThrottleTokenBucket.h"
#include "Sharewell/Pipeline/StringReceiver.h"

namespace {

using Record = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;  // offset, count, time

// Passes each record to the throttle and keeps it.
class RecordingThrottle : public ArrivalTimeReceiver {
public:
    explicit RecordingThrottle(DynamicThrottle* throttle) : throttle_(throttle) {}
    void Receive(std::uint64_t offset, std::uint64_t count, std::uint64_t time) override {
        records.emplace_back(offset, count, time);
        if (throttle_) throttle_->Receive(offset, count, time);
    }
    std::vector<Record> records;

private:
    DynamicThrottle* throttle_;
};

HTTPConnectionSettings TakeSettings(FuzzInput& input) {
    HTTPConnectionSettings settings;
    settings.dynamicThrottleEnabled = input.TakeBool();
    settings.dynamicThrottleMaxKBPS = input.TakeByte() * 64u;
    settings.dynamicThrottleMinKBPS = input.TakeByte() * 64u;
    settings.dynamicThrottlePercentage = input.TakeByte() / 100.0;
    settings.throttleKBPS = input.TakeByte() * 16u;
    return settings;
}

void CheckRequest(const ThrottleRequest& wanted) {
    if (!(wanted.bytesPerSecond >= 0) || (!wanted.group.empty() && wanted.bytesPerSecond == 0)) __builtin_trap();
    if (!wanted.dynamicEnabled) return;
    if (!(wanted.dynamicFraction > 0) || wanted.dynamicMinBytesPerSecond < 0 || wanted.dynamicMaxBytesPerSecond < 0)
        __builtin_trap();
    if (wanted.dynamicMaxBytesPerSecond > 0 && wanted.dynamicMinBytesPerSecond > wanted.dynamicMaxBytesPerSecond)
        __builtin_trap();
}

std::vector<Record> ReadChannel(std::string_view bytes, std::size_t piece, DynamicThrottle* throttle) {
    RecordingThrottle receiver(throttle);
    ArrivalTimeParser parser(receiver);
    for (std::size_t at = 0; at < bytes.size(); at += piece) parser.Feed(ConstData(bytes.substr(at, piece)));
    if (parser.GetRecordCount() != receiver.records.size()) __builtin_trap();
    return receiver.records;
}

void FeedChannel(const ThrottleRequest& wanted, std::string_view channel, std::size_t piece) {
    const auto now = ThrottleTokenBucket::Clock::now();
    ThrottleTokenBucket bucket(DynamicThrottle::kUnlimited, now);
    DynamicThrottle throttle(bucket, wanted.dynamicMinBytesPerSecond, wanted.dynamicMaxBytesPerSecond,
                             wanted.dynamicFraction);
    bucket.SetRate(throttle.InitialRate(), now);
    const std::vector<Record> records = ReadChannel(channel, piece, wanted.dynamicEnabled ? &throttle : nullptr);
    const double rate = bucket.GetRate();
    const double highest =
        wanted.dynamicMaxBytesPerSecond > 0 ? wanted.dynamicMaxBytesPerSecond : DynamicThrottle::kUnlimited;
    if (!std::isfinite(rate) || rate < ThrottleTokenBucket::kMinimumRate || rate > std::max(highest, 1.0))
        __builtin_trap();
    static_cast<void>(bucket.Allowance(now));

    if (records.empty()) return;
    std::string written;
    StringReceiver output(written);
    ArrivalTimeWriter writer(output);
    writer.Begin();
    for (const auto& [offset, count, time] : records) writer.Receive(offset, count, time);
    writer.End();
    if (ReadChannel(written, written.size(), nullptr) != records) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const HTTPConnectionSettings settings = TakeSettings(input);
    const std::size_t piece = input.TakeBelow(16) + 1;
    const std::string_view bytes = input.TakeRest();
    const RequestLimits limits;
    std::size_t scanFrom = 0;
    const RequestHeadScan scan = FindRequestHeadEnd(bytes, scanFrom, limits);
    if (scan.errorStatus != 0 || scan.headLength == 0) return 0;
    HTTPRequest request;
    if (ParseRequestHead(bytes.substr(0, scan.headLength), limits, request) != 0) return 0;
    const ThrottleRequest wanted = ReadThrottleRequest(request, settings);
    CheckRequest(wanted);
    FeedChannel(wanted, bytes.substr(scan.headLength), piece);
    return 0;
}
