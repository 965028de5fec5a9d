/*
 * Keeps copies of request data under short keys; each class guards its maps with its own lock, so
 * threads may share an object.
 */
#include "WebReports/Context/StoredParameterSets.h"

#include <mutex>

#include "Sharewell/Base/Exceptions.h"

namespace {
constexpr int kSetsPerName = 16;
}

std::string StoredParameterSets::Store(const std::string& name, const URLParameters& parameters) {
    std::lock_guard lock(lock_);
    int counter = 0;
    const auto found = counters_.find(name);
    if (found == counters_.end()) {
        counters_[name] = 0;
    } else {
        // After 15 comes (15 + 1) % 16 = 0, so a name's seventeenth set replaces its first, and
        // the old key then yields the new parameters.
        counter = (found->second + 1) % kSetsPerName;
        found->second = counter;
    }
    std::list<URLParameter> copy;
    for (const auto& [parameterName, parameter] : parameters.GetAll()) copy.push_back(parameter);
    std::string key = name + "_" + std::to_string(counter);
    sets_[key] = std::move(copy);
    return key;
}

void StoredParameterSets::Restore(const std::string& key, URLParameters& target) const {
    std::lock_guard lock(lock_);
    const auto found = sets_.find(key);
    if (found == sets_.end()) return;
    for (const URLParameter& parameter : found->second) target.AddParameter(parameter);
}

std::int32_t LongURLTable::Store(const std::string& queryText, const std::string& userName) {
    std::lock_guard lock(lock_);
    const std::int32_t id = next_++;
    // The map is ordered by number, so the first entry is the oldest: number 2048 pushes out
    // number 0.
    texts_[id] = {userName, queryText};
    while (texts_.size() > kTextsKept) texts_.erase(texts_.begin());
    return id;
}

std::string LongURLTable::Get(std::int32_t urlID, const std::string& userName) const {
    std::lock_guard lock(lock_);
    const auto found = texts_.find(urlID);
    // A number that belongs to another user gives the same error as an unknown one, so the caller
    // cannot tell them apart.
    if (found == texts_.end() || found->second.first != userName)
        throw ExceptionPL("urlID not found.  Re-create the report.");
    return found->second.second;
}
