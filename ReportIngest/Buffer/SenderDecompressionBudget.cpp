#include "ReportIngest/Buffer/SenderDecompressionBudget.h"

SenderDecompressionBudget::SenderDecompressionBudget(std::uint64_t limit, std::chrono::seconds period)
    : limit_(limit), period_(period) {}

void SenderDecompressionBudget::Renew(Clock::time_point now) {
    if (!started_ || now - periodStart_ >= period_ || now < periodStart_) {
        started_ = true;
        periodStart_ = now;
        accounts_.clear();
    }
}

bool SenderDecompressionBudget::HasRoom(const std::string& sender, Clock::time_point now) {
    if (limit_ == 0) return true;
    Renew(now);
    const auto found = accounts_.find(sender);
    return found == accounts_.end() || found->second.spent < limit_;
}

void SenderDecompressionBudget::Spend(const std::string& sender, std::uint64_t bytes, Clock::time_point now) {
    if (limit_ == 0 || bytes == 0) return;
    Renew(now);
    accounts_[sender].spent += bytes;
}

bool SenderDecompressionBudget::FirstWaitOfPeriod(const std::string& sender, Clock::time_point now) {
    Renew(now);
    Account& account = accounts_[sender];
    if (account.waitLogged) return false;
    account.waitLogged = true;
    return true;
}

std::uint64_t SenderDecompressionBudget::GetSpent(const std::string& sender) const {
    const auto found = accounts_.find(sender);
    return found == accounts_.end() ? 0 : found->second.spent;
}
