#pragma once
// Request parameters kept on the server so that a page can hand the browser
// a short reference instead of a long parameter list.
//
// FilterParameterCache: the report filter rides from page to page as the one
// parameter "CompressedFilter", a key of this cache. Each login (its session
// token, the owner) gets keys "<tag>_<n>", n running 0 to 15 and then round
// again, so that a login holds at most 16 sets, each store replacing the one
// 16 stores before. A key restores only for the owner that stored it: another
// login's key, or one guessed, restores nothing. The cache is bounded: it
// keeps the sets of at most `owners` logins and about `bytes` bytes, dropping
// the logins used least recently first, refuses a set larger than
// `largestSet` (the request then keeps its explicit parameters), and forgets
// the sets of logins that ended.
//
// LongURLTable: query texts longer than a link may carry, behind "urlID="
// numbers. A number belongs to the user who stored it (another user's request
// for it is refused) and is never handed out twice in a process; the table
// keeps the last 2,048 texts.

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Sharewell/Threads/CriticalSection.h"
#include "WebReports/Base/Request/URLParameters.h"

class FilterParameterCache {
public:
    static constexpr int kSetsPerOwner = 16;
    struct Limits {
        std::size_t owners = 4096;
        std::size_t bytes = 32 * 1024 * 1024;
        std::size_t largestSet = 256 * 1024;
    };

    explicit FilterParameterCache(Limits limits) : limits_(limits) {}
    FilterParameterCache() : FilterParameterCache(Limits{}) {}

    // Stores a copy of the parameters for the owner; returns its key, or ""
    // when the set is too large to keep.
    std::string Store(const std::string& owner, const URLParameters& parameters);
    // Adds the parameters the owner stored under the key to the target
    // (values merge into a present parameter of the same name); nothing for
    // a key that is unknown, replaced or another owner's.
    void Restore(const std::string& owner, const std::string& key, URLParameters& target);
    // Drops the sets of the owners (ended logins).
    void Forget(const std::vector<std::string>& owners);

    std::size_t CountOwners() const;
    // The estimated bytes of every kept set.
    std::size_t GetBytes() const;

private:
    struct OwnerSets {
        std::string tag;
        int counter = -1;                                                     // the number of the last store
        std::map<int, std::pair<std::list<URLParameter>, std::size_t>> sets;  // number -> (set, bytes)
        std::list<std::string>::iterator recent;
    };
    // Moves the owner to the front of the recent list.
    void Touch(OwnerSets& sets);
    void Drop(std::unordered_map<std::string, OwnerSets>::iterator owner);
    // Drops least recently used owners (never `keep`) until the limits hold.
    void Shrink(const std::string& keep);

    Limits limits_;
    mutable CriticalSection lock_;
    std::unordered_map<std::string, OwnerSets> owners_{100};
    std::list<std::string> recent_;  // owners, most recently used first
    std::uint64_t nextTag_ = 0;
    std::size_t bytes_ = 0;
};

class LongURLTable {
public:
    static constexpr std::size_t kTextsKept = 2048;

    std::int32_t Store(const std::string& queryText, const std::string& userName);
    // ExceptionPL "urlID not found.  Re-create the report." when the number
    // is unknown, forgotten or another user's.
    std::string Get(std::int32_t urlID, const std::string& userName) const;

private:
    mutable CriticalSection lock_;
    std::map<std::int32_t, std::pair<std::string, std::string>> texts_;  // number -> user, text
    std::int32_t next_ = 0;
};
