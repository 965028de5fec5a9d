#pragma once
// What the archives of the senders' report files may decompress within one
// period. A per-file bound alone lets a sender post many small files that
// each stay just within it: fifty posts of a few hundred bytes, each
// decompressing to almost the file bound, cost a minute of CPU and held
// every other report back as long. The walk charges every file's
// decompressed bytes to the sender its file names
// (Sharewell/ReportSender/ReportSender.h; files naming none share one account), and
// once a sender has spent the limit in the current period, its further
// archive files wait in the buffer directory for the next period, while
// plain reports and other senders' files go on. A bound per sender does not
// bound many senders, each within its own: so all senders' archives together
// have a limit of their own per period, past which every archive file waits
// for the next period and plain reports go on.
//
// A file is charged after it was read, so a sender spends at most the limit
// plus one file's bound in a period (all senders, their limit plus one
// file's bound). The accounts start afresh at every period (on the steady
// clock) and hold only the senders of that period.
//
// What waits is taken in turns by sender, the one that decompressed least
// of late first (GetRecentSpent: this period and the one before), so that a
// sender whose archives kept the last period busy does not go first again
// when the next one starts, ahead of a sender that waited behind it.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

class SenderDecompressionBudget {
public:
    using Clock = std::chrono::steady_clock;

    // Why an archive file may not be read now.
    enum class Wait { None, Sender, AllSenders };

    // limit: bytes one sender's archives may decompress per period;
    // allSendersLimit: bytes all senders' archives together may; 0 is no
    // limit.
    SenderDecompressionBudget(std::uint64_t limit, std::chrono::seconds period, std::uint64_t allSendersLimit = 0);

    // Whether the sender may have another archive file read now, and if
    // not, which limit it reached (its own first).
    Wait MustWait(const std::string& sender, Clock::time_point now);
    bool HasRoom(const std::string& sender, Clock::time_point now) { return MustWait(sender, now) == Wait::None; }
    // Charges bytes decompressed for the sender.
    void Spend(const std::string& sender, std::uint64_t bytes, Clock::time_point now);
    // True the first time in a period that the sender's files are held back
    // (so the walk logs it once per period).
    bool FirstWaitOfPeriod(const std::string& sender, Clock::time_point now);
    // The same for the limit of all senders together.
    bool FirstAllSendersWaitOfPeriod(Clock::time_point now);

    std::uint64_t GetLimit() const { return limit_; }
    std::uint64_t GetAllSendersLimit() const { return allSendersLimit_; }
    std::chrono::seconds GetPeriod() const { return period_; }
    // Bytes the sender spent in the current period.
    std::uint64_t GetSpent(const std::string& sender) const;
    // Bytes all senders spent in the current period.
    std::uint64_t GetAllSendersSpent() const { return allSpent_; }
    // Bytes the sender spent in the current period and the one before it
    // (when that one ended right before this began): the order of the turns.
    std::uint64_t GetRecentSpent(const std::string& sender) const;

private:
    struct Account {
        std::uint64_t spent = 0;
        bool waitLogged = false;
    };
    void Renew(Clock::time_point now);

    std::uint64_t limit_;
    std::chrono::seconds period_;
    std::uint64_t allSendersLimit_;
    Clock::time_point periodStart_{};
    bool started_ = false;
    std::map<std::string, Account> accounts_;
    // What each sender spent in the period before the current one.
    std::map<std::string, std::uint64_t> lastPeriod_;
    std::uint64_t allSpent_ = 0;
    bool allWaitLogged_ = false;
};
