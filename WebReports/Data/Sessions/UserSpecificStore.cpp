/*
 * Keeps, for each login, the sets of visible computers and Patchels together with the filter keys
 * they were computed from, and holds those stores in a map that sheds idle entries. A caller gets
 * its store from GetUserStore, asks whether a cache is valid and its key still fits, and then
 * either takes the shared set or computes a new one and hands it back with its key. Nothing here
 * computes visibility. Access time, computer cache and content cache have separate locks, so work
 * on one does not wait for another.
 */
#include "WebReports/Data/Sessions/UserSpecificStore.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"

#include <mutex>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Time/Clock.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"

namespace {

ZonedTime NowAtUTC() { return ZonedTime::FromInstant(GetCurrentInstant(), 0); }

}  // namespace

// Touch gives the new store a current access time, so the idle check in GetUserStore measures from
// its creation.
WebReportsUserSpecificStore::WebReportsUserSpecificStore(std::string login) : login_(std::move(login)) { Touch(); }

void WebReportsUserSpecificStore::Touch() {
    std::lock_guard lock(accessLock_);
    lastAccess_ = NowAtUTC();
}

ZonedTime WebReportsUserSpecificStore::GetLastAccess() const {
    std::lock_guard lock(accessLock_);
    return lastAccess_;
}

void WebReportsUserSpecificStore::SetLastAccess(const ZonedTime& time) {
    std::lock_guard lock(accessLock_);
    lastAccess_ = time;
}

// Ask this as well as ComputerKeyMatches: invalidation clears the flag and the set but leaves
// computerKey_ as it was, so a key can still match when no set is held.
bool WebReportsUserSpecificStore::IsComputerCacheValid() const {
    std::lock_guard lock(computerLock_);
    return computerCacheValid_;
}

bool WebReportsUserSpecificStore::ComputerKeyMatches(const ComputerVisibilityKey& key) const {
    std::lock_guard lock(computerLock_);
    return key.Equals(computerKey_);
}

SharedVisibleComputerSet WebReportsUserSpecificStore::GetVisibleComputers() const {
    std::lock_guard lock(computerLock_);
    // An unset pointer becomes a fresh empty set, so callers can dereference the result without a
    // null check.
    if (!visibleComputers_) return std::make_shared<const VisibleComputerSet>();
    return visibleComputers_;
}

// Key, set and flag change under one lock hold, so no reader sees a new key beside an old set.
void WebReportsUserSpecificStore::SetComputerCache(const ComputerVisibilityKey& key, SharedVisibleComputerSet set) {
    std::lock_guard lock(computerLock_);
    computerKey_ = key;
    visibleComputers_ = std::move(set);
    computerCacheValid_ = true;
}

void WebReportsUserSpecificStore::InvalidateComputerCache() {
    std::lock_guard lock(computerLock_);
    computerCacheValid_ = false;
    // Drops only the store's own reference; a request that already took the set goes on reading it
    // unchanged.
    visibleComputers_.reset();
}

bool WebReportsUserSpecificStore::IsContentCacheValid() const {
    std::lock_guard lock(contentLock_);
    return contentCacheValid_;
}

// The sense is the reverse of ComputerKeyMatches: true here means the set has to be computed
// again.
bool WebReportsUserSpecificStore::ContentKeyChanged(const ContentVisibilityKey& key) const {
    std::lock_guard lock(contentLock_);
    return !key.Equals(contentKey_);
}

SharedVisiblePatchelSet WebReportsUserSpecificStore::GetVisiblePatchels() const {
    std::lock_guard lock(contentLock_);
    if (!visiblePatchels_) return std::make_shared<const VisiblePatchelSet>();
    return visiblePatchels_;
}

void WebReportsUserSpecificStore::SetContentCache(const ContentVisibilityKey& key, SharedVisiblePatchelSet set) {
    std::lock_guard lock(contentLock_);
    contentKey_ = key;
    visiblePatchels_ = std::move(set);
    contentCacheValid_ = true;
}

void WebReportsUserSpecificStore::InvalidateContentCache() {
    std::lock_guard lock(contentLock_);
    contentCacheValid_ = false;
    visiblePatchels_.reset();
}

std::uint64_t WebReportsUserSpecificStore::EstimateMemoryUse() const {
    std::uint64_t size = login_.size();
    {
        std::lock_guard lock(computerLock_);
        // A login of 3 characters with 2 computers and 1 Patchel comes to 3 + 4 * 2 + 8 * 1 = 19,
        // plus the two key sizes.
        size += EstimateKeySize(computerKey_) + 4 * (visibleComputers_ ? visibleComputers_->size() : 0);
    }
    std::lock_guard lock(contentLock_);
    return size + 8 * (visiblePatchels_ ? visiblePatchels_->size() : 0) + EstimateKeySize(contentKey_);
}

UserStoreCache::UserStoreCache(Limits limits) : limits_(std::move(limits)) {
    if (!limits_) {
        limits_ = [] {
            const WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
            return std::pair<std::uint32_t, std::int64_t>(configuration.GetNumberOfUserStores(),
                                                          configuration.GetUserStoreExpiration());
        };
    }
}

namespace {

// A login is a session token, which no log line may carry: the lines name it
// by the start of its digest, enough to tell the logins of one log apart.
std::string LoginFingerprint(const std::string& login) {
    return "#" + ComputeHash(ConstData(login), GetSHA256Digest()).ToHex().substr(0, 12);
}

}  // namespace

std::shared_ptr<WebReportsUserSpecificStore> UserStoreCache::GetUserStore(const std::string& login) {
    // The limits are fetched before the lock is taken, so the callback never runs while the cache
    // is held.
    const auto [numberOfStores, expiration] = limits_();
    std::lock_guard lock(lock_);
    {
        LogStream log("debug");
        log << "Get user store for login: " << LoginFingerprint(login);
    }
    // The size is tested before the new store goes in: with a limit of 2, the third login is added
    // without a sweep and the fourth triggers one.
    if (stores_.size() > numberOfStores) {
        const ZonedTime now = NowAtUTC();
        for (auto entry = stores_.begin(); entry != stores_.end();) {
            // The asker's own store is spared however long it was idle, since it is about to be
            // touched and returned.
            if (entry->first != login && now.SecondsSince(entry->second->GetLastAccess()) > expiration) {
                // Logged before the erase, which destroys the key that the line reads.
                LogStream("debug") << "store for " << LoginFingerprint(entry->first) << " erased.";
                entry = stores_.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    const auto found = stores_.find(login);
    if (found != stores_.end()) {
        found->second->Touch();
        return found->second;
    }
    auto store = std::make_shared<WebReportsUserSpecificStore>(login);
    const auto [inserted, added] = stores_.emplace(login, store);
    // The lock has been held since the find, so the login cannot have been added in between.
    if (!added) throw ExceptionPL("Error inserting user store...");
    return inserted->second;
}

std::shared_ptr<WebReportsUserSpecificStore> UserStoreCache::FindUserStore(const std::string& login) const {
    std::lock_guard lock(lock_);
    const auto found = stores_.find(login);
    // Does not touch the store, so looking it up this way does not postpone its expiry.
    return found == stores_.end() ? nullptr : found->second;
}

void UserStoreCache::RemoveUserStore(const std::string& login) {
    std::lock_guard lock(lock_);
    stores_.erase(login);
}

void UserStoreCache::InvalidateComputerCaches() {
    std::lock_guard lock(lock_);
    for (auto& [login, store] : stores_) store->InvalidateComputerCache();
}

void UserStoreCache::InvalidateContentCaches() {
    std::lock_guard lock(lock_);
    for (auto& [login, store] : stores_) store->InvalidateContentCache();
}

std::size_t UserStoreCache::Count() const {
    std::lock_guard lock(lock_);
    return stores_.size();
}

std::uint64_t UserStoreCache::EstimateMemoryUse() const {
    std::lock_guard lock(lock_);
    std::uint64_t size = 0;
    // The login's length counts twice, once for the map key and once inside the store's own
    // estimate.
    for (const auto& [login, store] : stores_) size += login.size() + store->EstimateMemoryUse() + 560;
    return size;
}

std::uint64_t EstimateKeySize(const ComputerVisibilityKey& key) {
    return sizeof(ComputerVisibilityKey) + key.restriction.EstimateSize() + key.report.EstimateSize();
}

std::uint64_t EstimateKeySize(const ContentVisibilityKey& key) {
    return sizeof(ContentVisibilityKey) + key.restriction.EstimateSize() + key.report.EstimateSize() +
           EstimateTextSetSize(key.restrictionSites.values) + EstimateTextSetSize(key.reportSites.values);
}
