#pragma once
// What one login may see in one database, remembered with the filter parts
// it was computed from, so that unchanged filters cost nothing: the visible
// computers (keyed by the computer parts of both filters, the user's
// restriction and the report's) and the visible Patchels (keyed by their site
// parts and Patchel parts). A changed restriction (new privileges) thus
// reaches the login's next page. Each database
// session keeps one store per login in its UserStoreCache; change signals of
// the session's stores invalidate every login's sets at once.
//
// Locks: the cache's lock before any store lock; a store operation takes one
// store lock (the memory estimate takes the computer lock, then the content
// lock).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Sharewell/Threads/CriticalSection.h"
#include "Sharewell/Time/ZonedTime.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Filters/WebReportsFilter.h"

struct ComputerVisibilityKey {
    ComputerFilter restriction;
    ComputerFilter report;

    static ComputerVisibilityKey Of(const WebReportsFilter& restriction, const WebReportsFilter& report) {
        return {restriction.GetComputers(), report.GetComputers()};
    }
    bool Equals(const ComputerVisibilityKey& other) const {
        return restriction.Equals(other.restriction) && report.Equals(other.report);
    }
};

struct ContentVisibilityKey {
    ValueSetCondition restrictionSites;
    PatchelConditions restriction;
    ValueSetCondition reportSites;
    PatchelConditions report;

    static ContentVisibilityKey Of(const WebReportsFilter& restriction, const WebReportsFilter& report) {
        return {restriction.GetSites(), restriction.GetPatchels(), report.GetSites(), report.GetPatchels()};
    }
    bool Equals(const ContentVisibilityKey& other) const {
        return restrictionSites.Equals(other.restrictionSites) && restriction.Equals(other.restriction) &&
               reportSites.Equals(other.reportSites) && report.Equals(other.report);
    }
};

class WebReportsUserSpecificStore {
public:
    explicit WebReportsUserSpecificStore(std::string login);
    WebReportsUserSpecificStore(const WebReportsUserSpecificStore&) = delete;
    WebReportsUserSpecificStore& operator=(const WebReportsUserSpecificStore&) = delete;

    const std::string& GetLogin() const { return login_; }
    void Touch();
    ZonedTime GetLastAccess() const;
    // For tests of the expiry.
    void SetLastAccess(const ZonedTime& time);

    bool IsComputerCacheValid() const;
    bool ComputerKeyMatches(const ComputerVisibilityKey& key) const;
    // The set itself (empty when the cache is not valid): the requests share it.
    SharedVisibleComputerSet GetVisibleComputers() const;
    void SetComputerCache(const ComputerVisibilityKey& key, SharedVisibleComputerSet set);
    void InvalidateComputerCache();

    bool IsContentCacheValid() const;
    // False only when every part equals the stored one.
    bool ContentKeyChanged(const ContentVisibilityKey& key) const;
    // The set itself (empty when the cache is not valid): the requests share it.
    SharedVisiblePatchelSet GetVisiblePatchels() const;
    void SetContentCache(const ContentVisibilityKey& key, SharedVisiblePatchelSet set);
    void InvalidateContentCache();

    // login + key sizes + 4 per computer + 8 per Patchel.
    std::uint64_t EstimateMemoryUse() const;

private:
    const std::string login_;
    mutable CriticalSection accessLock_;
    ZonedTime lastAccess_;
    mutable CriticalSection computerLock_;
    bool computerCacheValid_ = false;
    SharedVisibleComputerSet visibleComputers_;
    ComputerVisibilityKey computerKey_;
    mutable CriticalSection contentLock_;
    bool contentCacheValid_ = false;
    SharedVisiblePatchelSet visiblePatchels_;
    ContentVisibilityKey contentKey_;
};

class UserStoreCache {
public:
    // numberOfStores and expirationSeconds are read when a store is asked for
    // (the configuration's NumberOfUserStores and UserStoreExpiration).
    using Limits = std::function<std::pair<std::uint32_t, std::int64_t>()>;
    explicit UserStoreCache(Limits limits = {});

    // The login's store, made when absent. When the cache holds more than
    // NumberOfUserStores stores, every other store idle for more than
    // UserStoreExpiration seconds is dropped first.
    std::shared_ptr<WebReportsUserSpecificStore> GetUserStore(const std::string& login);
    // The store, when the cache has one.
    std::shared_ptr<WebReportsUserSpecificStore> FindUserStore(const std::string& login) const;
    void RemoveUserStore(const std::string& login);
    void InvalidateComputerCaches();
    void InvalidateContentCaches();
    std::size_t Count() const;
    // Sum over the stores of login length + estimate + 560.
    std::uint64_t EstimateMemoryUse() const;

private:
    Limits limits_;
    mutable CriticalSection lock_;
    std::map<std::string, std::shared_ptr<WebReportsUserSpecificStore>> stores_;
};

// The size estimates of the filter parts that key the caches.
std::uint64_t EstimateKeySize(const ComputerVisibilityKey& key);
std::uint64_t EstimateKeySize(const ContentVisibilityKey& key);
