#include "RootServer/ClientRegister/CommandHistory.h"

#include <algorithm>

#include "RootServer/ClientRegister/PingTypes.h"

void CommandRecord::Update(std::uint32_t type, std::uint32_t argument, std::uint32_t argument2,
                           std::uint32_t sequence) {
    switch (type) {
        case kPingForceRefresh:
            forceRefreshSequence = sequence;
            forceRefreshArgument = argument;
            break;
        case kPingForceRefreshMV:
            forceRefreshSequence = sequence;
            forceRefreshMVArgument = argument;
            break;
        case kPingResendReport:
            resendLowestArgument = std::min(resendLowestArgument, argument);
            resendHighestArgument2 = std::max(resendHighestArgument2, argument2);
            resendSequence = sequence;
            break;
        case kPingRegister: registerSequence = sequence; break;
        default: break;
    }
}

CommandHistory& CommandHistory::The() {
    static CommandHistory history;
    return history;
}

void CommandHistory::Record(std::uint64_t computer, std::uint32_t type, std::uint32_t argument, std::uint32_t argument2,
                            std::uint32_t sequence) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_[computer].Update(type, argument, argument2, sequence);
}

CommandRecord CommandHistory::Take(std::uint64_t computer) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = records_.find(computer);
    if (found == records_.end()) return CommandRecord();
    CommandRecord record = found->second;
    records_.erase(found);
    return record;
}

void CommandHistory::Forget(std::uint64_t computer) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.erase(computer);
}

std::size_t CommandHistory::Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.size();
}
