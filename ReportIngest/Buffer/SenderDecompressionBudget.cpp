#include "ReportIngest/Buffer/SenderDecompressionBudget.h"

SenderDecompressionBudget::SenderDecompressionBudget(std::uint64_t limit, std::chrono::seconds period,
                                                     std::uint64_t allSendersLimit)
    : limit_(limit), period_(period), allSendersLimit_(allSendersLimit) {}

void SenderDecompressionBudget::Renew(Clock::time_point now) {
    if (!started_ || now - periodStart_ >= period_ || now < periodStart_) {
        started_ = true;
        periodStart_ = now;
        accounts_.clear();
        allSpent_ = 0;
        allWaitLogged_ = false;
    }
}

SenderDecompressionBudget::Wait SenderDecompressionBudget::MustWait(const std::string& sender, Clock::time_point now) {
    if (limit_ == 0 && allSendersLimit_ == 0) return Wait::None;
    Renew(now);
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
    if (limit_ != 0) accounts_[sender].spent += bytes;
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
