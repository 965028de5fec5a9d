#include "RootServer/Results/BufferDirCounter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <unordered_map>

#include "Sharewell/Files/DirectoryIterator.h"

namespace {

// "." and "..", which the directory listing of the platform this comes from
// gives as entries.
constexpr std::uint64_t kDotEntries = 2;

constexpr std::uint32_t kWatchedEvents =
    IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// The size of a directory entry as a walk counts it: files their size,
// anything else (or an entry gone meanwhile) 0.
std::uint64_t EntrySize(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace

struct BufferDirCounter::Follower {
    Follower(BufferDirCounter& counter, const FileLocation& location)
        : owner(counter), directory(location), path(location.GetSystemPath()) {
        watches = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (watches >= 0) ::inotify_add_watch(watches, path.c_str(), kWatchedEvents);
        Walk();  // after the watch: a change during the walk is not missed
        if (watches >= 0 && wake >= 0) thread = std::thread([this] { Follow(); });
    }
    ~Follower() {
        const std::uint64_t one = 1;
        if (wake >= 0) [[maybe_unused]]
            const ssize_t written = ::write(wake, &one, sizeof one);
        if (thread.joinable()) thread.join();
        if (watches >= 0) ::close(watches);
        if (wake >= 0) ::close(wake);
    }
    Follower(const Follower&) = delete;
    Follower& operator=(const Follower&) = delete;

    // Takes the directory's entries afresh.
    void Walk() {
        std::unordered_map<std::string, std::uint64_t> found;
        try {
            for (DirectoryIterator entry(directory, "*"); entry.IsValid(); entry.Next()) {
                const std::string name = entry->GetName();
                if (name == "." || name == "..") continue;
                std::uint64_t size = 0;
                try {
                    if (entry->IsFile()) size = entry->GetSize();
                } catch (const std::exception&) {}
                found[name] = size;
            }
        } catch (const std::exception&) {
            // A missing directory counts as empty.
        }
        sizes.swap(found);
        bytes = 0;
        pending = 0;
        for (const auto& [name, size] : sizes) {
            bytes += size;
            if (!name.empty() && name[0] == '_') ++pending;
        }
        ++owner.walks_;
        Publish();
    }

    void Publish() {
        owner.totalBytes_ = bytes;
        owner.entryCount_ = sizes.size() + kDotEntries;
        owner.pendingCount_ = pending;
    }

    void Set(const std::string& name, std::uint64_t size) {
        const auto [entry, added] = sizes.emplace(name, size);
        if (added) {
            if (name[0] == '_') ++pending;
        } else {
            bytes -= entry->second;
            entry->second = size;
        }
        bytes += size;
    }

    // The size the entry had; 0 when it had none.
    std::uint64_t Erase(const std::string& name) {
        const auto entry = sizes.find(name);
        if (entry == sizes.end()) return 0;
        const std::uint64_t size = entry->second;
        bytes -= size;
        if (name[0] == '_') --pending;
        sizes.erase(entry);
        return size;
    }

    void Follow() {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            pollfd ready[2] = {{watches, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(ready, 2, -1) < 0) continue;
            if (ready[1].revents) return;
            const ssize_t count = ::read(watches, buffer, sizeof buffer);
            if (count <= 0) continue;
            bool rewalk = false;
            for (ssize_t offset = 0; offset < count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    rewalk = true;
                    continue;
                }
                if (event->len == 0) continue;
                const std::string name(event->name);
                if (event->mask & IN_MOVED_FROM) {
                    // A rename within the directory keeps its size: no need
                    // to look at the file again when it arrives.
                    movedCookie = event->cookie;
                    movedSize = Erase(name);
                } else if (event->mask & IN_DELETE) {
                    Erase(name);
                } else if (event->mask & IN_MOVED_TO && event->cookie == movedCookie && movedCookie != 0) {
                    Set(name, movedSize);
                    movedCookie = 0;
                } else if (event->mask & IN_CREATE && !(event->mask & IN_ISDIR)) {
                    Set(name, 0);  // new and empty: its bytes come with its close
                } else {
                    Set(name, EntrySize(path + "/" + name));
                }
            }
            if (rewalk) {
                // The directory went or was replaced, or events were lost:
                // look at it afresh (and watch whatever is there now).
                ::inotify_add_watch(watches, path.c_str(), kWatchedEvents);
                Walk();
            } else {
                Publish();
            }
        }
    }

    BufferDirCounter& owner;
    const FileLocation directory;
    const std::string path;
    int watches = -1;
    int wake = -1;
    std::unordered_map<std::string, std::uint64_t> sizes;  // entry names and their sizes
    std::uint64_t bytes = 0;
    std::uint64_t pending = 0;
    std::uint32_t movedCookie = 0;
    std::uint64_t movedSize = 0;
    std::thread thread;
};

BufferDirCounter::BufferDirCounter() = default;

BufferDirCounter::~BufferDirCounter() {
    // The thread goes before the numbers it writes.
    std::lock_guard<std::mutex> lock(mutex_);
    follower_.reset();
}

bool BufferDirCounter::IsOverloaded(const FileLocation& directory, std::uint64_t maxEntries, std::uint64_t maxBytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!follower_ || !(follower_->directory == directory)) {
            follower_.reset();
            follower_ = std::make_unique<Follower>(*this, directory);
        }
    }
    return entryCount_ > maxEntries || totalBytes_ > maxBytes;
}

void BufferDirCounter::Recount(const FileLocation& directory) {
    std::uint64_t bytes = 0;
    std::uint64_t entries = 0;
    std::uint64_t pending = 0;
    for (DirectoryIterator entry(directory, "*.*"); entry.IsValid(); entry.Next()) {
        // Directories (".", ".." included) count as entries of size 0, as
        // the directory listing of the platform this comes from gives them.
        // An entry that went between listing and looking has size 0 too.
        try {
            if (entry->IsFile()) bytes += entry->GetSize();
        } catch (const std::exception&) {}
        ++entries;
        const std::string name = entry->GetName();
        if (!name.empty() && name[0] == '_') ++pending;
    }
    totalBytes_ = bytes;
    entryCount_ = entries;
    pendingCount_ = pending;
    ++walks_;
}

BufferDirCounter& PostResultsBufferDirCounter() {
    static BufferDirCounter counter;
    return counter;
}

BufferDirCounter& UploadBufferDirCounter() {
    static BufferDirCounter counter;
    return counter;
}
