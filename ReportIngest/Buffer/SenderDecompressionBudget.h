#pragma once
// What the archives of the senders' report files may decompress within one
// period. A per-file bound alone lets a sender post many small files that
// each stay just within it: fifty posts of a few hundred bytes, each
// decompressing to almost the file bound, cost a minute of CPU and held
// every other report back as long. The walk charges every file's
// decompressed bytes to its party: the sender the file names
// (Sharewell/ReportSender/ReportSender.h; files naming none share one
// account) and, within it, the agent a relay named for the file (a file
// naming none is the sender's own). Once a sender has spent the limit in the
// current period, its further archive files that wait for its turns wait in
// the buffer directory for the next period, while plain reports, honest
// content and other senders' files go on. Within a sender, its parties
// divide its limit: a party that spent its share (the limit over the
// sender's parties of the period) waits while the others go on, so a
// relay's naming never buys it more than its own limit, and one agent's
// bombs do not spend its neighbours' share. A bound per sender does not
// bound many senders, each within its own: so all senders' archives together
// have a limit of their own per period, past which every archive file in the
// turns waits for the next period.
//
// A file is charged after it was read, so a sender spends at most the limit
// plus one file's bound in a period (all senders, their limit plus one
// file's bound). The accounts start afresh at every period (on the steady
// clock) and hold only the senders of that period.
//
// What waits is taken in turns, between senders first and within a sender
// between its parties, the one that decompressed least of late first
// (GetRecentSpent: this period and the one before), so that a sender whose
// archives kept the last period busy does not go first again when the next
// one starts, ahead of a sender that waited behind it.
//
// The walk keeps here, too, what it learnt of the files from walk to walk:
// which inflated past honest content (read in their party's turns from then
// on) and which parties sent such a file lately (their further archives go to
// their turns at once, without a first look in name order).

#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

// Who a report file's cost falls on.
struct ReportParty {
    std::string sender;
    std::string agent;  // the agent a relay named; "" for the sender's own files
    auto operator<=>(const ReportParty&) const = default;
};

class SenderDecompressionBudget {
public:
    using Clock = std::chrono::steady_clock;

    // Why an archive file may not be read now: its sender's limit, its
    // party's share of that, the limit of all senders.
    enum class Wait { None, Sender, Party, AllSenders };

    // limit: bytes one sender's archives may decompress per period;
    // allSendersLimit: bytes all senders' archives together may; 0 is no
    // limit.
    SenderDecompressionBudget(std::uint64_t limit, std::chrono::seconds period, std::uint64_t allSendersLimit = 0);

    // Whether the party may have another archive file read now, and if
    // not, which limit it reached (its sender's first, then its share). The
    // party counts among its sender's parties of the period from then on.
    Wait MustWait(const ReportParty& party, Clock::time_point now);
    bool HasRoom(const ReportParty& party, Clock::time_point now) { return MustWait(party, now) == Wait::None; }
    // Charges bytes decompressed for the party.
    void Spend(const ReportParty& party, std::uint64_t bytes, Clock::time_point now);
    // True the first time in a period that a file is held back for that
    // limit: of the sender, of the party, of all senders (so the walk logs
    // it once per period).
    bool FirstWaitOfPeriod(const ReportParty& party, Wait wait, Clock::time_point now);

    std::uint64_t GetLimit() const { return limit_; }
    std::uint64_t GetAllSendersLimit() const { return allSendersLimit_; }
    std::chrono::seconds GetPeriod() const { return period_; }
    // Bytes the sender (all its parties), or the party, spent in the
    // current period.
    std::uint64_t GetSpent(const std::string& sender) const;
    std::uint64_t GetPartySpent(const ReportParty& party) const;
    // Bytes all senders spent in the current period.
    std::uint64_t GetAllSendersSpent() const { return allSpent_; }
    // What one party of the sender may spend in the current period: the
    // sender's limit over its parties of the period (0: no limit).
    std::uint64_t GetShare(const std::string& sender) const;
    // Bytes the sender, or the party, spent in the current period and the
    // one before it (when that one ended right before this began): the
    // order of the turns.
    std::uint64_t GetRecentSpent(const std::string& sender) const;
    std::uint64_t GetRecentPartySpent(const ReportParty& party) const;

    // A file of the party inflated past honest content: for this period and
    // the next, the party's archives go to its turns.
    void NotePastHonest(const ReportParty& party, Clock::time_point now);
    bool WentPastHonestLately(const ReportParty& party, Clock::time_point now);

    // The files (by name) known to inflate past honest content.
    void NoteFilePastHonest(const std::string& name) { filesPastHonest_.insert(name); }
    bool IsFilePastHonest(const std::string& name) const { return filesPastHonest_.count(name) != 0; }
    // Forgets the files for which `present` says false: gone from the directory.
    void ForgetFilesPastHonestUnless(const std::function<bool(const std::string& name)>& present);

private:
    struct PartyAccount {
        std::uint64_t spent = 0;
        bool waitLogged = false;
        bool pastHonest = false;
    };
    struct SenderAccount {
        std::uint64_t spent = 0;
        bool waitLogged = false;
        std::map<std::string, PartyAccount> parties;  // by agent
    };
    void Renew(Clock::time_point now);
    PartyAccount& Party(const ReportParty& party);
    const PartyAccount* FindParty(const std::map<std::string, SenderAccount>& accounts, const ReportParty& party) const;

    std::uint64_t limit_;
    std::chrono::seconds period_;
    std::uint64_t allSendersLimit_;
    Clock::time_point periodStart_{};
    bool started_ = false;
    std::map<std::string, SenderAccount> accounts_;
    // What each sender spent in the period before the current one.
    std::map<std::string, SenderAccount> lastPeriod_;
    std::uint64_t allSpent_ = 0;
    bool allWaitLogged_ = false;
    std::set<std::string> filesPastHonest_;
};
