#include "Platform/Registry/SettingsValueCache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "Platform/Registry/SettingsChangeSignal.h"
#include "Platform/Registry/SettingsHiveFile.h"

namespace {

using Clock = std::chrono::steady_clock;

struct CachedValue {
    std::uint32_t result = SettingsResult::Success;
    SettingsValue value;
};

std::string CacheKey(std::string_view path, std::string_view name) {
    // Key and value names ignore ASCII case.
    std::string key;
    key.reserve(path.size() + name.size() + 1);
    for (const char c : path) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    key += '\0';
    for (const char c : name) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return key;
}

std::uint32_t ReadFromStore(const SettingsKey& root, std::string_view path, std::string_view name,
                            SettingsValue& value) {
    std::unique_ptr<SettingsKey> key;
    const std::uint32_t opened = root.Open(path, SettingsAccess::QueryValue, key);
    if (opened != SettingsResult::Success) return opened;
    return key->QueryValue(name, value);
}

// The hive's change counter over its whole tree; 0 when it cannot be read
// (which then counts as a change the next time it can).
std::uint64_t ReadHiveStamp() {
    std::uint64_t stamp = 0;
    if (SettingsKey::localMachine.ChangeStamp(true, stamp) != SettingsResult::Success) return 0;
    return stamp;
}

// What the hive's files look like from outside: every commit of any process
// writes its write-ahead log (or, after a checkpoint, the file itself), which
// changes a modification time or a size here. One look costs two stat calls.
struct FileLook {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    std::int64_t size = -1;
    std::uint64_t inode = 0;
    bool operator==(const FileLook&) const = default;
};

FileLook Look(const std::string& path) {
    FileLook look;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return look;
    look.seconds = status.st_mtim.tv_sec;
    look.nanoseconds = status.st_mtim.tv_nsec;
    look.size = status.st_size;
    look.inode = status.st_ino;
    return look;
}

struct HiveLook {
    FileLook database;
    FileLook log;
    bool operator==(const HiveLook&) const = default;
};

HiveLook LookAtHive(const std::string& hive) { return HiveLook{Look(hive), Look(hive + "-wal")}; }

class ValueCache {
public:
    std::uint32_t Query(std::string_view path, std::string_view name, SettingsValue& value) {
        const std::uint64_t epoch = Validate();
        const std::string key = CacheKey(path, name);
        {
            std::shared_lock lock(mutex_);
            const auto found = values_.find(key);
            if (found != values_.end()) {
                value = found->second.value;
                return found->second.result;
            }
        }
        ++misses_;
        CachedValue read;
        read.result = ReadFromStore(SettingsKey::localMachine, path, name, read.value);
        std::unique_lock lock(mutex_);
        // Kept only when nothing changed while the store was read.
        if (epoch_ == epoch) values_[key] = read;
        value = read.value;
        return read.result;
    }

    std::uint64_t Misses() const { return misses_; }

private:
    // Drops the values when the store (or the hive file) changed; the epoch
    // of the values that may be kept.
    std::uint64_t Validate() {
        const std::string hive = SettingsHiveFile::PathOf(SettingsHive::LocalMachine);
        const std::uint64_t generation = SettingsChangeGeneration();
        const pid_t process = ::getpid();
        const HiveLook look = LookAtHive(hive);
        {
            std::shared_lock lock(mutex_);
            if (hive == hive_ && generation == generation_ && process == process_ && look == look_ && !CheckDue())
                return epoch_;
        }
        // Elect one thread to read the counter; the others use the values
        // as they are meanwhile.
        bool expected = false;
        const bool checking = checking_.compare_exchange_strong(expected, true);
        const std::uint64_t stamp = checking ? ReadHiveStamp() : 0;
        std::unique_lock lock(mutex_);
        const bool otherFile = hive != hive_ || process != process_;
        const bool stampChanged = checking && (stamp == 0 || stamp != stamp_);
        if (otherFile || generation != generation_ || stampChanged || !(look == look_)) {
            values_.clear();
            ++epoch_;
            hive_ = hive;
            process_ = process;
            generation_ = generation;
            look_ = look;
        }
        if (checking) {
            stamp_ = stamp;
            lastCheck_ = Clock::now();
            checking_ = false;
        }
        return epoch_;
    }

    // Under the lock.
    bool CheckDue() const { return Clock::now() - lastCheck_ >= kSettingsCacheCheckInterval; }

    std::shared_mutex mutex_;
    std::unordered_map<std::string, CachedValue> values_;
    std::string hive_;
    pid_t process_ = 0;
    std::uint64_t generation_ = 0;
    HiveLook look_;
    std::uint64_t stamp_ = 0;
    std::uint64_t epoch_ = 0;
    Clock::time_point lastCheck_{};
    std::atomic<bool> checking_{false};
    std::atomic<std::uint64_t> misses_{0};
};

ValueCache& Cache() {
    // Never destroyed: values may be read by threads that outlive static
    // destruction at exit.
    static ValueCache* const cache = new ValueCache;
    return *cache;
}

}  // namespace

std::uint32_t QueryCachedSettingsValue(const SettingsKey& root, std::string_view path, std::string_view name,
                                       SettingsValue& value) {
    if (&root != &SettingsKey::localMachine) return ReadFromStore(root, path, name, value);
    return Cache().Query(path, name, value);
}

std::uint64_t SettingsValueCacheMisses() { return Cache().Misses(); }
