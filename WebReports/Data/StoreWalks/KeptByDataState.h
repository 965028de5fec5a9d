#pragma once
// What a page derives from the sessions (counts, totals), kept between
// requests for the state it was derived from: the sessions' data version
// (WebReportsGlobalState::GetDataVersion), the user's shared visible
// computer and Patchel sets of each database (a changed filter, restriction
// or visibility makes new ones), and the databases both filters accept. A
// value derived while the version moved serves its own request only.
//
// A kept value holds its state's sets, so a set's address names one set's
// content for as long as it is compared. Bounded by a number of values: the
// one used longest ago goes first.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "WebReports/Data/Context/WebReportsDataContext.h"

struct SessionDataState {
    std::vector<std::uint64_t> version;
    std::vector<std::pair<std::int32_t, SharedVisibleComputerSet>> computers;
    std::vector<std::pair<std::int32_t, SharedVisiblePatchelSet>> patchels;
    std::vector<std::int32_t> databases;  // the sessions' databases both filters accept

    friend bool operator==(const SessionDataState&, const SessionDataState&) = default;

    // The context's state now; nothing when the sessions give no data
    // version (no sessions are installed).
    static std::optional<SessionDataState> Of(WebReportsDataContext& context);
};

template <typename T>
class KeptByDataState {
public:
    explicit KeptByDataState(std::size_t limit) : limit_(limit) {}
    KeptByDataState(const KeptByDataState&) = delete;
    KeptByDataState& operator=(const KeptByDataState&) = delete;

    // The value kept for the context's state and the key (what else the
    // value depends on), else the one `make` derives now; `make` runs with
    // the sessions held for reading.
    std::shared_ptr<const T> Get(WebReportsDataContext& context, const std::string& key,
                                 const std::function<T()>& make) {
        SessionsSnapshot snapshot;
        context.GetSessions(snapshot);
        std::optional<SessionDataState> state = SessionDataState::Of(context);
        if (!state) return std::make_shared<const T>(make());
        {
            const std::lock_guard<std::mutex> guard(lock_);
            for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
                if (entry->key != key || !(entry->state == *state)) continue;
                entries_.splice(entries_.begin(), entries_, entry);
                ++served_;
                return entries_.front().value;
            }
        }
        auto value = std::make_shared<const T>(make());
        if (context.GetGlobalState().GetDataVersion() != state->version) return value;
        const std::lock_guard<std::mutex> guard(lock_);
        ++made_;
        // Values of older versions serve nobody any more.
        entries_.remove_if([&](const Entry& entry) { return entry.state.version != state->version; });
        entries_.push_front(Entry{key, std::move(*state), value});
        while (entries_.size() > limit_) entries_.pop_back();
        return value;
    }

    // How requests were served (for the tests).
    std::uint64_t CountServed() const {
        const std::lock_guard<std::mutex> guard(lock_);
        return served_;
    }
    std::uint64_t CountMade() const {
        const std::lock_guard<std::mutex> guard(lock_);
        return made_;
    }
    void Clear() {
        const std::lock_guard<std::mutex> guard(lock_);
        entries_.clear();
    }

private:
    struct Entry {
        std::string key;
        SessionDataState state;
        std::shared_ptr<const T> value;
    };

    const std::size_t limit_;
    mutable std::mutex lock_;
    std::list<Entry> entries_;  // most recently used first
    std::uint64_t served_ = 0;
    std::uint64_t made_ = 0;
};
