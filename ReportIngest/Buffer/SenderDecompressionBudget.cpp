#include "ReportIngest/Buffer/SenderDecompressionBudget.h"

SenderDecompressionBudget::SenderDecompressionBudget(std::uint64_t limit, std::chrono::seconds period,
                                                     std::uint64_t allSendersLimit)
    : limit_(limit), period_(period), allSendersLimit_(allSendersLimit) {}

void SenderDecompressionBudget::Renew(Clock::time_point now) {
    if (!started_ || now - periodStart_ >= period_ || now < periodStart_) {
        // The period just ended is remembered for the turns; one that ended
        // a period or more before now is history of no use.
        lastPeriod_.clear();
        if (started_ && now >= periodStart_ && now - periodStart_ < 2 * period_) {
            for (const auto& [sender, account] : accounts_)
                if (account.spent != 0) lastPeriod_.emplace(sender, account.spent);
        }
        started_ = true;
        periodStart_ = now;
        accounts_.clear();
        allSpent_ = 0;
        allWaitLogged_ = false;
    }
}

SenderDecompressionBudget::Wait SenderDecompressionBudget::MustWait(const std::string& sender, Clock::time_point now) {
    Renew(now);
    if (limit_ == 0 && allSendersLimit_ == 0) return Wait::None;
    if (limit_ != 0) {
        const auto found = accounts_.find(sender);
        if (found != accounts_.end() && found->second.spent >= limit_) return Wait::Sender;
    }
    if (allSendersLimit_ != 0 && allSpent_ >= allSendersLimit_) return Wait::AllSenders;
    return Wait::None;
}

void SenderDecompressionBudget::Spend(const std::string& sender, std::uint64_t bytes, Clock::time_point now) {
    if (bytes == 0) return;
    Renew(now);
    allSpent_ += bytes;
    accounts_[sender].spent += bytes;  // also without a limit: the turns read it
}

bool SenderDecompressionBudget::FirstWaitOfPeriod(const std::string& sender, Clock::time_point now) {
    Renew(now);
    Account& account = accounts_[sender];
    if (account.waitLogged) return false;
    account.waitLogged = true;
    return true;
}

bool SenderDecompressionBudget::FirstAllSendersWaitOfPeriod(Clock::time_point now) {
    Renew(now);
    if (allWaitLogged_) return false;
    allWaitLogged_ = true;
    return true;
}

std::uint64_t SenderDecompressionBudget::GetSpent(const std::string& sender) const {
    const auto found = accounts_.find(sender);
    return found == accounts_.end() ? 0 : found->second.spent;
}

std::uint64_t SenderDecompressionBudget::GetRecentSpent(const std::string& sender) const {
    const auto last = lastPeriod_.find(sender);
    return GetSpent(sender) + (last == lastPeriod_.end() ? 0 : last->second);
}
