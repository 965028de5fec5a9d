#include "RootServer/Results/BufferDirCounter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/ReportSender/HandedBackReports.h"
#include "Sharewell/ReportSender/ReportSender.h"

namespace {

// "." and "..", which the directory listing of the platform this comes from
// gives as entries.
constexpr std::uint64_t kDotEntries = 2;

// How long the follower lets events gather after the first of a batch.
constexpr int kBatchMilliseconds = 2;
// Writers' words about sizes held at most (see Follower::Expect).
constexpr std::size_t kMaxExpected = 65536;
// Handed-back names held for the posts at most: the filling service keeps
// 4,096 files there. Names past the bound are not learnt until the next walk;
// their files stay as they are.
constexpr std::size_t kMaxHandedBackNames = 65536;

constexpr std::uint32_t kWatchedEvents =
    IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A followed subfolder: its files only (its own removal shows in the
// directory's events).
constexpr std::uint32_t kSubfolderEvents =
    IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE | IN_ONLYDIR | IN_DONT_FOLLOW;

// The size of a directory entry as a walk counts it: files their size,
// anything else (or an entry gone meanwhile) 0.
// A regular file's size; nothing when the entry is gone (or moved on) by
// the time its event is read; 0 for other kinds of entry.
std::optional<std::uint64_t> EntrySize(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    if (!S_ISREG(status.st_mode)) return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace

struct BufferDirCounter::Follower {
    // An entry's size and the address of its sender (0: nobody's).
    struct Entry {
        std::uint64_t size = 0;
        std::uint32_t sender = 0;
    };
    using Entries = std::unordered_map<std::string, Entry>;
    // A writer's word for a file (see Expect).
    struct ExpectedSize {
        std::uint64_t size;
        std::uint32_t event;   // IN_CLOSE_WRITE or IN_MOVED_TO
        std::uint32_t sender;  // held as the sender's while expected
    };

    Follower(BufferDirCounter& counter, const FileLocation& location, bool countSubfolderFiles)
        : owner(counter), directory(location), path(location.GetSystemPath()), deep(countSubfolderFiles) {
        watches.Reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        wake.Reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
        if (watches.IsOpen()) topWatch = ::inotify_add_watch(watches.Get(), path.c_str(), kWatchedEvents);
        {
            const std::lock_guard<std::mutex> hold(lock);
            Walk();  // after the watch: a change during the walk is not missed
        }
        if (watches.IsOpen() && wake.IsOpen()) thread = std::thread([this] { Follow(); });
    }
    ~Follower() {
        const std::uint64_t one = 1;
        if (wake.IsOpen()) [[maybe_unused]]
            const ssize_t written = ::write(wake.Get(), &one, sizeof one);
        if (thread.joinable()) thread.join();
        // The view goes from the holdings; the posts under way stay.
        const std::lock_guard<std::mutex> hold(lock);
        const std::lock_guard<std::mutex> shares(owner.holdingsMutex_);
        TakeViewFromHoldings();
    }
    Follower(const Follower&) = delete;
    Follower& operator=(const Follower&) = delete;

    // The sender a file of the directory names: its attribute's address; 0
    // for a "_" file (still being written: its post is held instead), a file
    // of a subfolder, or one gone meanwhile.
    std::uint32_t SenderOf(const std::string& name) const {
        if (name.empty() || name[0] == '_' || name.find('/') != std::string::npos) return 0;
        return ReadReportSenderAddress(path + "/" + name);
    }

    // The files of one subfolder as "<folder>/<name>", watched before they
    // are listed.
    void WalkSubfolder(const std::string& folder, Entries& found) {
        const int watch =
            watches.IsOpen() ? ::inotify_add_watch(watches.Get(), (path + "/" + folder).c_str(), kSubfolderEvents) : -1;
        if (watch >= 0) subfolders[watch] = folder;
        try {
            for (DirectoryIterator entry(FileLocation::FileLocationJoin(directory, folder.c_str()), "*");
                 entry.IsValid(); entry.Next()) {
                const std::string name = entry->GetName();
                if (name == "." || name == "..") continue;
                std::uint64_t size = 0;
                try {
                    if (entry->IsFile()) size = entry->GetSize();
                } catch (const std::exception&) {}
                found[folder + "/" + name] = Entry{size, 0};
            }
        } catch (const std::exception&) {
            // A subfolder gone meanwhile counts as empty.
        }
    }

    // Under the lock and the holdings' lock: the entries and the sizes
    // expected leave the holdings (the posts under way stay).
    void TakeViewFromHoldings() const {
        for (const auto& [name, entry] : sizes) owner.holdings_.Remove(entry.sender, 1, entry.size);
        for (const auto& [name, told] : expected) owner.holdings_.Remove(told.sender, 1, told.size);
    }

    // What a walk found.
    struct Listing {
        Entries found;
        std::vector<std::string> handedBack;
    };

    // Takes the directory's entries afresh: lists them (their sizes and
    // senders read) and takes the listing as the view.
    void Walk() { TakeListing(List()); }

    // The walk's listing, outside the lock (on the follower's thread, or
    // before it starts: the subfolders' watches are its alone), so that the
    // posts, which take the lock, never wait for a walk's reads.
    Listing List() {
        Listing listing;
        Entries& found = listing.found;
        std::vector<std::string>& handedBack = listing.handedBack;
        std::vector<std::string> folders;
        try {
            for (DirectoryIterator entry(directory, "*"); entry.IsValid(); entry.Next()) {
                const std::string name = entry->GetName();
                if (name == "." || name == "..") continue;
                if (IsHandedBackReportName(name)) {
                    if (handedBack.size() < kMaxHandedBackNames) handedBack.push_back(name);
                    continue;
                }
                Entry walked;
                try {
                    if (entry->IsFile()) {
                        walked.size = entry->GetSize();
                        // The sender as the post that stored the file named it.
                        walked.sender = SenderOf(name);
                    }
                    if (deep && entry->IsDirectory() && !entry->IsSymbolicLink()) folders.push_back(name);
                } catch (const std::exception&) {}
                found[name] = walked;
            }
        } catch (const std::exception&) {
            // A missing directory counts as empty.
        }
        if (deep) {
            for (const auto& [watch, folder] : subfolders) ::inotify_rm_watch(watches.Get(), watch);
            subfolders.clear();
            for (const std::string& folder : folders) WalkSubfolder(folder, found);
        }
        return listing;
    }

    // Under the lock: the listing becomes the view. Changes made while it
    // was listed come with their notifications after it (the watch was in
    // place before the listing began).
    void TakeListing(Listing&& listing) {
        Entries& found = listing.found;
        std::vector<std::string>& handedBack = listing.handedBack;
        {
            const std::lock_guard<std::mutex> shares(owner.holdingsMutex_);
            TakeViewFromHoldings();
            sizes.swap(found);
            ForgetExpected();  // the walk saw the files themselves
            for (const auto& [name, entry] : sizes) owner.holdings_.Add(entry.sender, 1, entry.size);
        }
        handedBackNames.swap(handedBack);
        handedBackComplete = true;
        bytes = 0;
        pending = 0;
        pendingBytes = 0;
        for (const auto& [name, entry] : sizes) {
            bytes += entry.size;
            if (IsPending(name)) {
                ++pending;
                pendingBytes += entry.size;
            }
        }
        ++owner.walks_;
        Publish();
    }

    // A writer's own word for a file it has just closed, ahead of the
    // notification that follows.
    void Note(const std::string& name, std::uint64_t size) {
        const std::lock_guard<std::mutex> hold(lock);
        Set(name, size, 0);
        Publish();
    }

    // A writer's own word for a file it has just moved away or deleted.
    void Forget(const std::string& name) {
        const std::lock_guard<std::mutex> hold(lock);
        Erase(name);
        Publish();
    }

    // A writer's word for a file it is about to close or to rename into
    // place: the event that follows takes the size from here instead of
    // looking at the file. Kept only while events come in. The file is its
    // sender's from here on, as if it had arrived.
    void Expect(const std::string& name, std::uint64_t size, std::uint32_t event, std::uint32_t sender,
                BufferPostHold* post) {
        const std::lock_guard<std::mutex> hold(lock);
        if (topWatch < 0) return;
        const std::lock_guard<std::mutex> shares(owner.holdingsMutex_);
        // Words whose events were lost go with the next walk; this bound
        // only keeps a lost watch from holding them without end.
        if (expected.size() >= kMaxExpected) {
            for (const auto& [lost, told] : expected) owner.holdings_.Remove(told.sender, 1, told.size);
            ForgetExpected();
        }
        const ExpectedSize told{size, event, sender};
        ExpectedSize replaced{0, 0, 0};
        const auto [slot, added] = expected.try_emplace(name, told);
        if (!added) {
            replaced = slot->second;
            slot->second = told;
            CountExpected(replaced, false);
        }
        CountExpected(told, true);
        owner.holdings_.Remove(replaced.sender, 1, replaced.size);
        owner.holdings_.Add(sender, 1, size);
        // The post's place goes to its file, so the post counts once: in the
        // admission view from here, no longer among the posts under way.
        if (post && post->IsHeld()) {
            owner.holdings_.Remove(post->GetSender(), 1, post->GetBytes());
            owner.RemoveUnderWay(post->GetBytes());
            post->HandOver();
        }
        PublishAdmissionView();
    }
    // The writer's word withdrawn (its rename failed); the post's place that
    // the word had taken, when given, is the post's again.
    void Unexpect(const std::string& name, BufferPostHold* post) {
        const std::lock_guard<std::mutex> hold(lock);
        const auto found = expected.find(name);
        if (found == expected.end() && !post) return;
        const std::lock_guard<std::mutex> shares(owner.holdingsMutex_);
        if (found != expected.end()) {
            owner.holdings_.Remove(found->second.sender, 1, found->second.size);
            CountExpected(found->second, false);
            expected.erase(found);
        }
        if (post && !post->IsHeld()) {
            owner.holdings_.Add(post->GetSender(), 1, post->GetBytes());
            owner.AddUnderWay(post->GetBytes());
            post->TakeBack();
        }
        PublishAdmissionView();
    }
    // Under the lock: the size and sender a writer told for the name and
    // this kind of event (the close of its file, or its arrival by rename),
    // so that someone else's file of the same name is still looked at. The
    // file stays its sender's: the entry Set makes of it holds it instead.
    std::optional<Entry> TakeExpected(const std::string& name, std::uint32_t mask) {
        if (!(mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) || expected.empty()) return std::nullopt;
        const auto found = expected.find(name);
        if (found == expected.end() || !(mask & found->second.event)) return std::nullopt;
        const Entry told{found->second.size, found->second.sender};
        CountExpected(found->second, false);
        expected.erase(found);
        return told;
    }

    // A "_" name of the directory itself: an upload or post still arriving.
    static bool IsPending(const std::string& name) {
        return !name.empty() && name[0] == '_' && name.find('/') == std::string::npos;
    }

    void Publish() {
        owner.totalBytes_ = bytes;
        owner.entryCount_ = sizes.size() + kDotEntries;
        owner.pendingCount_ = pending;
        const std::lock_guard<std::mutex> shares(owner.holdingsMutex_);
        PublishAdmissionView();
    }
    // Under the lock and the holdings' lock: what a post's check counts of
    // the directory. The "_" entries are left out (each is a post under way,
    // counted by its declared size instead), the files a writer is about to
    // rename in are in.
    void PublishAdmissionView() const {
        owner.admissionFiles_ = sizes.size() + kDotEntries - pending + expectedRenames;
        owner.admissionBytes_ = bytes - pendingBytes + expectedRenameBytes;
    }
    // Under the lock: a writer's word counted or no longer counted.
    void CountExpected(const ExpectedSize& told, bool add) {
        if (told.event != IN_MOVED_TO) return;
        if (add) {
            ++expectedRenames;
            expectedRenameBytes += told.size;
        } else {
            expectedRenames -= std::min<std::uint64_t>(expectedRenames, 1);
            expectedRenameBytes -= std::min(expectedRenameBytes, told.size);
        }
    }
    void ForgetExpected() {
        expected.clear();
        expectedRenames = 0;
        expectedRenameBytes = 0;
    }

    // Under the lock, as Erase: the entry is its sender's holding too, in
    // place of the entry of that name before and of the writer's word it
    // comes from (`told`, held as the sender's until now).
    void Set(const std::string& name, std::uint64_t size, std::uint32_t sender) {
        Set(name, size, sender, Entry{0, 0});
    }
    void Set(const std::string& name, std::uint64_t size, std::uint32_t sender, const Entry& told) {
        Entry before;
        const auto [entry, added] = sizes.try_emplace(name, Entry{size, sender});
        if (added) {
            if (IsPending(name)) ++pending;
        } else {
            bytes -= entry->second.size;
            before = entry->second;
            entry->second = Entry{size, sender};
        }
        bytes += size;
        if (IsPending(name)) pendingBytes += size - before.size;
        if (before.sender == 0 && told.sender == 0 && sender == 0) return;
        const std::lock_guard<std::mutex> shares(owner.holdingsMutex_);
        owner.holdings_.Remove(before.sender, 1, before.size);
        owner.holdings_.Remove(told.sender, 1, told.size);
        owner.holdings_.Add(sender, 1, size);
    }

    // The entry as it was; nothing (size 0, nobody's) when there was none.
    Entry Erase(const std::string& name) {
        const auto entry = sizes.find(name);
        if (entry == sizes.end()) return {};
        const Entry gone = entry->second;
        bytes -= gone.size;
        if (IsPending(name)) {
            --pending;
            pendingBytes -= gone.size;
        }
        if (gone.sender != 0) {
            const std::lock_guard<std::mutex> shares(owner.holdingsMutex_);
            owner.holdings_.Remove(gone.sender, 1, gone.size);
        }
        sizes.erase(entry);
        return gone;
    }

    // Under the lock: a report file the filling service handed back, for
    // the posts to learn of.
    void HandedBackArrived(const char* name) {
        if (handedBackNames.size() < kMaxHandedBackNames) handedBackNames.emplace_back(name);
    }

    // The entry's name as counted: "<folder>/<name>" for a file of a
    // followed subfolder; empty for an event to pass over (a handed-back
    // report file is neither waiting nor in the way of one).
    std::string EventName(const inotify_event& event) const {
        if (event.wd == topWatch) return IsHandedBackReportName(event.name) ? std::string() : std::string(event.name);
        const auto folder = subfolders.find(event.wd);
        if (folder == subfolders.end()) return {};
        return folder->second + "/" + event.name;
    }

    void Follow() {
        alignas(inotify_event) char buffer[64 * 1024];
        // While changes keep coming the thread takes a batch every couple of
        // milliseconds without waiting for the notifications, so that the
        // writers' changes do not wake it; it waits for them again once a
        // batch's time brought none.
        bool streaming = false;
        for (;;) {
            if (!streaming) {
                pollfd ready[2] = {{watches.Get(), POLLIN, 0}, {wake.Get(), POLLIN, 0}};
                if (::poll(ready, 2, -1) < 0) continue;
                if (ready[1].revents) return;
            }
            // Let the changes of the next moment join this batch: a post
            // makes four events, and waking for each cost the writers a
            // processor switch apiece. The numbers lag by no more than this.
            pollfd stop{wake.Get(), POLLIN, 0};
            if (::poll(&stop, 1, kBatchMilliseconds) > 0) return;
            const ssize_t count = ::read(watches.Get(), buffer, sizeof buffer);
            streaming = count > 0;
            if (count <= 0) continue;
            if (TakeBatch(buffer, count)) {
                // The directory went or was replaced, or events were lost:
                // look at it afresh (and watch whatever is there now), the
                // listing outside the lock.
                const int watch = ::inotify_add_watch(watches.Get(), path.c_str(), kWatchedEvents);
                {
                    const std::lock_guard<std::mutex> hold(lock);
                    topWatch = watch;
                }
                Listing listing = List();
                const std::lock_guard<std::mutex> hold(lock);
                TakeListing(std::move(listing));
            }
        }
    }

    // Under the lock: one batch of notifications; true when the directory
    // is to be walked afresh instead.
    bool TakeBatch(const char* buffer, ssize_t count) {
        const std::lock_guard<std::mutex> hold(lock);
        bool rewalk = false;
        for (ssize_t offset = 0; offset < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                rewalk = true;
                continue;
            }
            if (event->wd != topWatch) {
                // A followed subfolder that went is no longer watched;
                // its entries go with the walk its removal brings.
                if (event->mask & IN_IGNORED) subfolders.erase(event->wd);
            } else if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                rewalk = true;
                continue;
            }
            if (event->len == 0) continue;
            if (deep && event->wd == topWatch && (event->mask & IN_ISDIR)) {
                // A subfolder came or went: its files are counted afresh.
                rewalk = true;
                continue;
            }
            // The filling service hands a file back by renaming it in.
            if (event->wd == topWatch && (event->mask & IN_MOVED_TO) && IsHandedBackReportName(event->name))
                HandedBackArrived(event->name);
            const std::string name = EventName(*event);
            if (name.empty()) continue;
            if (event->mask & IN_MOVED_FROM) {
                movedCookie = event->cookie;
                moved = Erase(name);
            } else if (event->mask & IN_DELETE) {
                Erase(name);
            } else if (event->mask & IN_CREATE && !(event->mask & IN_ISDIR)) {
                Set(name, 0, 0);  // new and empty: its bytes come with its close
            } else if (const auto told = TakeExpected(name, event->mask)) {
                Set(name, told->size, told->sender, *told);  // the writer's word: no need to look
            } else if (const auto size = EntrySize(path + "/" + name)) {
                Set(name, *size, SenderOf(name));
            } else if (event->mask & IN_MOVED_TO && event->cookie == movedCookie && movedCookie != 0) {
                // Moved on again already: the size and sender it left
                // with. The file itself comes first, since a close read
                // after the file had been renamed left the old name
                // without its bytes.
                Set(name, moved.size, moved.sender);
            }
            if (event->mask & IN_MOVED_TO) movedCookie = 0;
        }
        if (!rewalk) Publish();
        return rewalk;
    }

    BufferDirCounter& owner;
    const FileLocation directory;
    const std::string path;
    const bool deep;
    std::mutex lock;  // the view below: the thread's batches, a walk, a writer's note
    DescriptorHandle watches;
    DescriptorHandle wake;
    int topWatch = -1;
    std::unordered_map<int, std::string> subfolders;         // watches of followed subfolders, their names
    Entries sizes;                                           // entry names, their sizes and senders
    std::unordered_map<std::string, ExpectedSize> expected;  // writers' words, see Expect
    std::vector<std::string> handedBackNames;                // learnt since the posts last asked, oldest first
    bool handedBackComplete = false;                         // a walk found all of them since
    std::uint64_t bytes = 0;
    std::uint64_t pending = 0;
    std::uint64_t pendingBytes = 0;         // of the "_" entries
    std::uint64_t expectedRenames = 0;      // writers' words for files about to be renamed in
    std::uint64_t expectedRenameBytes = 0;  // and their sizes
    std::uint32_t movedCookie = 0;
    Entry moved;  // the entry the last move out took away
    std::thread thread;
};

BufferDirCounter::BufferDirCounter(bool countSubfolderFiles) : countSubfolderFiles_(countSubfolderFiles) {}

BufferDirCounter::~BufferDirCounter() {
    // The thread goes before the numbers it writes.
    std::lock_guard<std::mutex> lock(mutex_);
    follower_.reset();
}

void BufferDirCounter::FollowDirectory(const FileLocation& directory) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!follower_ || !(follower_->directory == directory)) {
        follower_.reset();
        follower_ = std::make_unique<Follower>(*this, directory, countSubfolderFiles_);
    }
}

bool BufferDirCounter::IsOverloaded(const FileLocation& directory, std::uint64_t maxEntries, std::uint64_t maxBytes) {
    FollowDirectory(directory);
    return entryCount_ > maxEntries || totalBytes_ > maxBytes;
}

bool BufferDirCounter::TryReserve(const FileLocation& directory, std::uint64_t bytes, std::uint64_t maxBytes) {
    FollowDirectory(directory);
    std::lock_guard<std::mutex> lock(reservationMutex_);
    const std::uint64_t held = totalBytes_ + reserved_;
    if (held > maxBytes || bytes > maxBytes - held) return false;
    reserved_ += bytes;
    return true;
}

void BufferDirCounter::NoteFileSize(const FileLocation& directory, const std::string& name, std::uint64_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (follower_ && follower_->directory == directory) follower_->Note(name, size);
}

void BufferDirCounter::NoteFileGone(const FileLocation& directory, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (follower_ && follower_->directory == directory) follower_->Forget(name);
}

void BufferDirCounter::ExpectFileSize(const FileLocation& directory, const std::string& name, std::uint64_t size,
                                      Arrival arrival, std::uint32_t sender, BufferPostHold* hold) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (follower_ && follower_->directory == directory)
        follower_->Expect(name, size, arrival == Arrival::kClose ? IN_CLOSE_WRITE : IN_MOVED_TO, sender, hold);
}

BufferAdmission BufferDirCounter::AdmitPost(const FileLocation& directory, std::uint32_t sender, std::uint64_t bytes,
                                            std::uint64_t maxEntries, std::uint64_t maxBytes,
                                            BufferContention contention) {
    FollowDirectory(directory);
    const std::lock_guard<std::mutex> hold(holdingsMutex_);
    const BufferSenderHoldings::Holding own = holdings_.Of(sender);
    const std::uint64_t others = holdings_.OthersContending(sender, std::chrono::steady_clock::now());
    // The directory as its files and the posts under way make it; a file
    // the view leaves out (a "_" file no post holds) still counts as the
    // directory holds it.
    const std::uint64_t files = std::max<std::uint64_t>(entryCount_, admissionFiles_ + underWayFiles_);
    const std::uint64_t held = std::max<std::uint64_t>(totalBytes_, admissionBytes_ + underWayBytes_);
    const BufferAdmission admission =
        DecideBufferAdmission(BufferShareCounts{maxEntries, files, own.files, 1},
                              BufferShareCounts{maxBytes, held, own.bytes, bytes}, others, contention);
    if (admission == BufferAdmission::kTaken) {
        holdings_.Add(sender, 1, bytes);
        AddUnderWay(bytes);
    }
    return admission;
}

void BufferDirCounter::ReleasePost(std::uint32_t sender, std::uint64_t bytes) {
    const std::lock_guard<std::mutex> hold(holdingsMutex_);
    holdings_.Remove(sender, 1, bytes);
    RemoveUnderWay(bytes);
}

void BufferDirCounter::AddUnderWay(std::uint64_t bytes) {
    ++underWayFiles_;
    underWayBytes_ += bytes;
}

void BufferDirCounter::RemoveUnderWay(std::uint64_t bytes) {
    underWayFiles_ -= std::min<std::uint64_t>(underWayFiles_, 1);
    underWayBytes_ -= std::min(underWayBytes_, bytes);
}

void BufferDirCounter::NoteWaitingSender(std::uint32_t sender, std::chrono::steady_clock::time_point until) {
    const std::lock_guard<std::mutex> hold(holdingsMutex_);
    holdings_.NoteWaiting(sender, until);
}

BufferSenderHoldings::Holding BufferDirCounter::GetSenderHolding(std::uint32_t sender) const {
    const std::lock_guard<std::mutex> hold(holdingsMutex_);
    return holdings_.Of(sender);
}

std::size_t BufferDirCounter::GetSenderCount() const {
    const std::lock_guard<std::mutex> hold(holdingsMutex_);
    return holdings_.GetHolderCount();
}

void BufferDirCounter::DropExpectedSize(const FileLocation& directory, const std::string& name, BufferPostHold* hold) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (follower_ && follower_->directory == directory) {
        follower_->Unexpect(name, hold);
    } else if (hold && !hold->IsHeld()) {
        // The follower that took the place went meanwhile, and its view
        // with it: the post holds its place again.
        const std::lock_guard<std::mutex> shares(holdingsMutex_);
        holdings_.Add(hold->GetSender(), 1, hold->GetBytes());
        AddUnderWay(hold->GetBytes());
        hold->TakeBack();
    }
}

BufferDirCounter::HandedBackNames BufferDirCounter::TakeHandedBackNames(const FileLocation& directory) {
    FollowDirectory(directory);
    HandedBackNames taken;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!follower_ || !(follower_->directory == directory)) return taken;
    const std::lock_guard<std::mutex> view(follower_->lock);
    taken.names.swap(follower_->handedBackNames);
    taken.complete = follower_->handedBackComplete;
    follower_->handedBackComplete = false;
    return taken;
}

void BufferDirCounter::ReleaseReservation(std::uint64_t bytes) {
    std::lock_guard<std::mutex> lock(reservationMutex_);
    reserved_ -= std::min(reserved_, bytes);
}

void BufferDirCounter::Recount(const FileLocation& directory) {
    std::uint64_t bytes = 0;
    std::uint64_t entries = 0;
    std::uint64_t pending = 0;
    for (DirectoryIterator entry(directory, "*.*"); entry.IsValid(); entry.Next()) {
        // Handed-back report files are not counted: nothing waits in them.
        if (IsHandedBackReportName(entry->GetName())) continue;
        // Directories (".", ".." included) count as entries of size 0, as
        // the directory listing of the platform this comes from gives them.
        // An entry that went between listing and looking has size 0 too.
        try {
            if (entry->IsFile()) bytes += entry->GetSize();
        } catch (const std::exception&) {}
        ++entries;
        const std::string name = entry->GetName();
        if (!name.empty() && name[0] == '_') ++pending;
        if (!countSubfolderFiles_ || name == "." || name == "..") continue;
        try {
            if (!entry->IsDirectory() || entry->IsSymbolicLink()) continue;
            for (DirectoryIterator file(entry->GetLocation(), "*"); file.IsValid(); file.Next()) {
                const std::string fileName = file->GetName();
                if (fileName == "." || fileName == "..") continue;
                ++entries;
                if (file->IsFile()) bytes += file->GetSize();
            }
        } catch (const std::exception&) {
            // A subfolder gone meanwhile counts as empty.
        }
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

BufferDirCounter& PublishedUploadsDirCounter() {
    static BufferDirCounter counter(true);
    return counter;
}
