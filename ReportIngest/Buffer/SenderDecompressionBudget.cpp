/*
 * Counts decompressed bytes per sender, per party (an agent of a sender) and over all senders
 * within a period, and tells who must wait. MustWait only asks; Spend does the counting and
 * refuses nothing, so a total can pass its limit by the last amount spent. Calls that take a time
 * first let Renew start a new period if one is due, while the plain getters read the accounts as
 * the last renewal left them. The period before is kept for the recent sums and the past-honest
 * marks.
 */
#include "ReportIngest/Buffer/SenderDecompressionBudget.h"

SenderDecompressionBudget::SenderDecompressionBudget(std::uint64_t limit, std::chrono::seconds period,
                                                     std::uint64_t allSendersLimit)
    : limit_(limit), period_(period), allSendersLimit_(allSendersLimit) {}

void SenderDecompressionBudget::Renew(Clock::time_point now) {
    // The new period starts at this call, not at a multiple of the length. A clock reading before
    // the start also begins one, and then no history is kept.
    if (!started_ || now - periodStart_ >= period_ || now < periodStart_) {
        // The period just ended is remembered for the turns; one that ended
        // a period or more before now is history of no use.
        lastPeriod_.clear();
        // With a period of 60 s begun at 0, a call at 70 keeps the accounts as the last period;
        // one at 120 or later drops them.
        if (started_ && now >= periodStart_ && now - periodStart_ < 2 * period_) {
            for (auto& [sender, account] : accounts_) {
                // Asking alone creates an account, so one that spent nothing is kept only if a
                // party of it carries the past-honest mark.
                if (account.spent == 0) {
                    bool pastHonest = false;
                    for (const auto& [agent, party] : account.parties) pastHonest = pastHonest || party.pastHonest;
                    if (!pastHonest) continue;
                }
                lastPeriod_.emplace(sender, std::move(account));
            }
        }
        started_ = true;
        periodStart_ = now;
        accounts_.clear();
        allSpent_ = 0;
        allWaitLogged_ = false;
    }
}

SenderDecompressionBudget::PartyAccount& SenderDecompressionBudget::Party(const ReportParty& party) {
    return accounts_[party.sender].parties[party.agent];
}

// Looks up without creating, unlike Party, so that a mere question does not add a party and shrink
// the others' share.
const SenderDecompressionBudget::PartyAccount* SenderDecompressionBudget::FindParty(
    const std::map<std::string, SenderAccount>& accounts, const ReportParty& party) const {
    const auto sender = accounts.find(party.sender);
    if (sender == accounts.end()) return nullptr;
    const auto found = sender->second.parties.find(party.agent);
    return found == sender->second.parties.end() ? nullptr : &found->second;
}

SenderDecompressionBudget::Wait SenderDecompressionBudget::MustWait(const ReportParty& party, Clock::time_point now) {
    Renew(now);
    // Creates the account if needed, so a party counts in the share from its first question on.
    const PartyAccount& account = Party(party);
    if (limit_ != 0) {
        if (GetSpent(party.sender) >= limit_) return Wait::Sender;
        // With a limit of 100, a lone party may spend 100. Once a second one asks, the share is
        // 50, and a first party that has spent 60 waits while the second may use the 40 left.
        if (account.spent >= GetShare(party.sender)) return Wait::Party;
    }
    if (allSendersLimit_ != 0 && allSpent_ >= allSendersLimit_) return Wait::AllSenders;
    return Wait::None;
}

void SenderDecompressionBudget::Spend(const ReportParty& party, std::uint64_t bytes, Clock::time_point now) {
    if (bytes == 0) return;
    Renew(now);
    allSpent_ += bytes;
    // Also without a limit: the turns read it.
    accounts_[party.sender].spent += bytes;
    Party(party).spent += bytes;
}

bool SenderDecompressionBudget::FirstWaitOfPeriod(const ReportParty& party, Wait wait, Clock::time_point now) {
    Renew(now);
    // One flag for each scope: a sender's wait is reported once for all its parties, a party's own
    // wait once for that party.
    bool& logged = wait == Wait::AllSenders ? allWaitLogged_
                   : wait == Wait::Sender   ? accounts_[party.sender].waitLogged
                                            : Party(party).waitLogged;
    if (logged) return false;
    logged = true;
    return true;
}

std::uint64_t SenderDecompressionBudget::GetSpent(const std::string& sender) const {
    const auto found = accounts_.find(sender);
    return found == accounts_.end() ? 0 : found->second.spent;
}

std::uint64_t SenderDecompressionBudget::GetPartySpent(const ReportParty& party) const {
    const PartyAccount* account = FindParty(accounts_, party);
    return account ? account->spent : 0;
}

std::uint64_t SenderDecompressionBudget::GetShare(const std::string& sender) const {
    if (limit_ == 0) return 0;
    const auto found = accounts_.find(sender);
    const std::size_t parties =
        found == accounts_.end() || found->second.parties.empty() ? 1 : found->second.parties.size();
    return limit_ / parties;
}

std::uint64_t SenderDecompressionBudget::GetRecentSpent(const std::string& sender) const {
    const auto last = lastPeriod_.find(sender);
    return GetSpent(sender) + (last == lastPeriod_.end() ? 0 : last->second.spent);
}

std::uint64_t SenderDecompressionBudget::GetRecentPartySpent(const ReportParty& party) const {
    const PartyAccount* last = FindParty(lastPeriod_, party);
    return GetPartySpent(party) + (last ? last->spent : 0);
}

void SenderDecompressionBudget::NotePastHonest(const ReportParty& party, Clock::time_point now) {
    Renew(now);
    Party(party).pastHonest = true;
}

bool SenderDecompressionBudget::WentPastHonestLately(const ReportParty& party, Clock::time_point now) {
    Renew(now);
    const PartyAccount* current = FindParty(accounts_, party);
    const PartyAccount* last = FindParty(lastPeriod_, party);
    return (current && current->pastHonest) || (last && last->pastHonest);
}

void SenderDecompressionBudget::ForgetFilesPastHonestUnless(const std::function<bool(const std::string&)>& present) {
    // Erasing returns the next element, which keeps the walk valid. Renew does not touch this set,
    // so its files outlast the periods until they are no longer present.
    for (auto file = filesPastHonest_.begin(); file != filesPastHonest_.end();)
        file = present(*file) ? std::next(file) : filesPastHonest_.erase(file);
}
