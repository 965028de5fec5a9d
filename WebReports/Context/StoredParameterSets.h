#pragma once
// Request parameters kept on the server so that a page can hand the browser
// a short reference instead of a long parameter list.
//
// StoredParameterSets: the filter pages keep the parameters of a filter being
// edited under "<login>_<n>", n running 0 to 15 and then round again, so each
// login has at most 16 sets, reused in rotation.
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

#include "Sharewell/Threads/CriticalSection.h"
#include "WebReports/Request/URLParameters.h"

class StoredParameterSets {
public:
    // Stores a copy of the parameters (in their name order); returns the key.
    std::string Store(const std::string& name, const URLParameters& parameters);
    // Adds the parameters stored under the key to the target (values merge
    // into an existing parameter of the same name); nothing for an unknown key.
    void Restore(const std::string& key, URLParameters& target) const;

private:
    mutable CriticalSection lock_;
    std::unordered_map<std::string, std::list<URLParameter>> sets_{100};
    std::unordered_map<std::string, int> counters_{100};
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
