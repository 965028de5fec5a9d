#include "Sharewell/SettingsStore/SettingsValueCache.h"

#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/SettingsStore/SettingsChangeSignal.h"
#include "Sharewell/SettingsStore/SettingsHiveFile.h"
#include "Sharewell/SettingsStore/SettingsValueCacheInternal.h"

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

// Tells whether the hive's files were written since the last look: an
// inotify watch on the hive's folder, read without waiting. Every commit of
// any process writes the hive's write-ahead log (or, at a checkpoint, the
// file itself), and the kernel queues the event before that write returns,
// so a read that starts after another process's commit sees it. (The shared
// memory file changes through a mapping, which makes no events.)
class HiveWatch {
public:
    HiveWatch() = default;
    HiveWatch(const HiveWatch&) = delete;
    HiveWatch& operator=(const HiveWatch&) = delete;

    // Watches the folder of the hive file; false when no watch could be made.
    bool Start(const std::string& hive) {
        Close();
        const std::size_t slash = hive.rfind('/');
        if (slash == std::string::npos) return false;
        leaf_ = hive.substr(slash + 1);
        descriptor_.Reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!descriptor_.IsOpen()) return false;
        const std::string folder = slash == 0 ? "/" : hive.substr(0, slash);
        if (::inotify_add_watch(descriptor_.Get(), folder.c_str(),
                                IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
            Close();
            return false;
        }
        return true;
    }
    void Close() { descriptor_.Close(); }
    bool IsOpen() const { return descriptor_.IsOpen(); }

    // True when one of the hive's files (not its shared memory) changed, or
    // the events were lost. Takes the events it reads.
    bool Changed() {
        if (!descriptor_.IsOpen()) return true;
        bool changed = false;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t count = ::read(descriptor_.Get(), buffer, sizeof buffer);
            if (count <= 0) break;
            for (ssize_t offset = 0; offset < count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & (IN_Q_OVERFLOW | IN_IGNORED)) {
                    changed = true;
                    continue;
                }
                const std::string_view name(event->len ? event->name : "");
                if (name.compare(0, leaf_.size(), leaf_) == 0 && name.substr(leaf_.size()) != "-shm") changed = true;
            }
        }
        return changed;
    }

private:
    DescriptorHandle descriptor_;
    std::string leaf_;
};

// The process id, read once and again only in a child after fork (getpid is a
// system call here, and the cache asks on every read).
pid_t CurrentProcess() {
    static std::atomic<pid_t> process{0};
    static const bool registered = [] {
        ::pthread_atfork(nullptr, nullptr, [] { process = 0; });
        return true;
    }();
    (void)registered;
    pid_t known = process.load(std::memory_order_relaxed);
    if (known == 0) {
        known = ::getpid();
        process = known;
    }
    return known;
}

// Trivial, so it stays readable to the end of its thread.
thread_local bool pathOfThreadGone = false;

// The calling thread's SettingsCheckTurn: how deep, and whether the change
// notifications were read in it already.
struct CheckTurn {
    int depth = 0;
    bool looked = false;
};
thread_local CheckTurn checkTurn;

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

    std::uint64_t Epoch() { return Validate(); }

    std::uint64_t Misses() const { return misses_; }

private:
    // Drops the values when the store (or the hive file) changed; the epoch
    // of the values that may be kept.
    std::uint64_t Validate() {
        std::string spare;
        const std::string& hive = HivePath(spare);
        const std::uint64_t generation = SettingsChangeGeneration();
        const pid_t process = CurrentProcess();
        {
            std::shared_lock lock(mutex_);
            // A child after fork must not read the parent's watch: its own is
            // made below first. Events read here mark the values stale for
            // every reader at once; within a turn the first read looks.
            if (process == process_ && !(checkTurn.depth > 0 && checkTurn.looked)) {
                if (watch_.Changed()) written_ = true;
                checkTurn.looked = checkTurn.depth > 0;
            }
            if (!written_ && hive == hive_ && generation == generation_ && process == process_ && !CheckDue())
                return epoch_;
        }
        // Elect one thread to read the counter; the others go on meanwhile.
        bool expected = false;
        const bool checking = checking_.compare_exchange_strong(expected, true);
        const std::uint64_t stamp = checking ? ReadHiveStamp() : 0;
        std::unique_lock lock(mutex_);
        const bool otherFile = hive != hive_ || process != process_;
        if (otherFile) watch_.Start(hive);
        const bool stampChanged = checking && (stamp == 0 || stamp != stamp_);
        if (otherFile || written_.exchange(false) || generation != generation_ || stampChanged) {
            values_.clear();
            ++epoch_;
            hive_ = hive;
            process_ = process;
            generation_ = generation;
        }
        if (checking) {
            stamp_ = stamp;
            lastCheck_ = Clock::now();
            checking_ = false;
        }
        return epoch_;
    }

    // The hive file's path, made afresh only when the installation root's
    // variable changed (a test switching roots): the same text of the same
    // variable gives the same path. A thread's copy is gone once its
    // thread-local objects were destroyed (on the main thread, before the
    // destructors of static objects run at exit, which may still read
    // settings): then the path is made into spare.
    const std::string& HivePath(std::string& spare) {
        struct PathOfThread {
            std::string rootText;
            std::string path;
            bool known = false;
            ~PathOfThread() { pathOfThreadGone = true; }
        };
        thread_local PathOfThread ofThread;
        if (pathOfThreadGone) {
            spare = SettingsHiveFile::PathOf(SettingsHive::LocalMachine);
            return spare;
        }
        const char* root = std::getenv(kInstallationRootVariable);
        const std::string_view current = root ? std::string_view(root) : std::string_view();
        if (!ofThread.known || current != ofThread.rootText) {
            ofThread.rootText.assign(current);
            ofThread.path = SettingsHiveFile::PathOf(SettingsHive::LocalMachine);
            ofThread.known = true;
        }
        return ofThread.path;
    }

    // Under the lock.
    bool CheckDue() const { return Clock::now() - lastCheck_ >= kSettingsCacheCheckInterval; }

    std::shared_mutex mutex_;
    std::unordered_map<std::string, CachedValue> values_;
    std::string hive_;
    pid_t process_ = 0;
    std::uint64_t generation_ = 0;
    HiveWatch watch_;
    std::uint64_t stamp_ = 0;
    std::uint64_t epoch_ = 0;
    Clock::time_point lastCheck_{};
    std::atomic<bool> checking_{false};
    std::atomic<bool> written_{false};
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

std::uint64_t MachineSettingsEpoch() { return Cache().Epoch(); }

SettingsCheckTurn::SettingsCheckTurn() {
    if (checkTurn.depth++ == 0) checkTurn.looked = false;
}

SettingsCheckTurn::~SettingsCheckTurn() {
    if (--checkTurn.depth == 0) checkTurn.looked = false;
}

std::uint64_t SettingsValueCacheMisses() { return Cache().Misses(); }
