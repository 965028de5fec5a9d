#pragma once
// BufferDirCounter: the count of a directory's entries and bytes behind which
// the PostResults plug-in and the upload receiver refuse work while their
// directory is overloaded.
//
// The numbers are kept as the directory changes, not walked again and again:
// the counter walks the directory once, at the start of its user
// (StartFollowing, before the listener takes any post: a walk of 200,000
// files took 1.3-1.5 s, which the first posts otherwise waited for under the
// counter's lock; the first check walks it when nothing did before), and
// from then on a thread of its own follows the directory's
// change notifications (inotify: names created, moved in or out, deleted,
// files closed after writing), whoever makes the change, the filling service
// that deletes the files included. A check only reads the numbers, so no post
// ever waits for a walk; should the notifications overflow, the thread walks
// the directory again, listing it outside the lock the writers take. The
// thread takes the notifications in batches of a couple of milliseconds, so
// the numbers lag the directory by about that much, and a writer that tells the size of a file it closes or renames in
// (ExpectFileSize) spares the thread a look at the file. Entries are counted as the platform the limits come
// from lists them: "." and ".." included, subdirectories with size 0.
//
// Report files handed back for reuse ("_~" names, HandedBackReports.h) are
// no entries and no bytes here: they hold nothing waiting. Their names are
// kept instead, for the posts to write over (HandedBackFiles.h): every one
// the walk finds, then each one the filling service renames in, as its
// notification comes, so that no post has to look at the directory for them.
//
// A counter made to count the files of subfolders too (the published
// uploads, each in a folder named by its hash) also follows each subfolder
// one level down: its files count as entries with their sizes.
//
// Bytes about to be written (a range of an upload under way) are reserved
// before the write and released after it, so that writers at once cannot
// together take the directory past its size limit.
//
// Each entry is also held as its sender's (BufferSenderHoldings.h), for the
// fair shares of the places between the posting addresses (BufferShares.h):
// the walk reads each file's sender from its attribute
// (Sharewell/ReportSender/ReportSender.h), so that the holdings come back
// after a restart; a writer that tells the size of a file it renames in
// tells its sender too, and holds it as the sender's from then on; the
// thread reads the attribute of a file it looks at itself. An entry without
// a sender (no attribute, an attribute that names no IPv4 address, a "_"
// file still being written, a file of a subfolder) is nobody's: it counts
// in the directory's numbers and in no address's holding. A post admitted
// (AdmitPost) is held as its sender's (BufferPostHold) until its first file
// is told of before its rename, or until it ends without one, so that an
// address's posts under way count against its share before their files
// arrive, and once only; the posts under way of every sender, nobody's
// included, count by their declared sizes against the limits as well, with
// the files a writer is about to rename in, so that posts at once never
// take the directory past a limit.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RootServer/Results/BufferSenderHoldings.h"
#include "RootServer/Results/BufferShares.h"
#include "Sharewell/Files/FileLocation.h"

class BufferPostHold;

class BufferDirCounter {
public:
    // countSubfolderFiles: also count the files one level down.
    explicit BufferDirCounter(bool countSubfolderFiles = false);
    BufferDirCounter(const BufferDirCounter&) = delete;
    BufferDirCounter& operator=(const BufferDirCounter&) = delete;
    // Stops the thread that follows the directory.
    ~BufferDirCounter();

    // Walks the directory now and follows it from then on, unless it is
    // followed already: for the start, so that no check waits for the walk.
    void StartFollowing(const FileLocation& directory) { FollowDirectory(directory); }
    // True when the directory holds more entries or more bytes than allowed
    // (both strictly greater). The first check (or the first after the
    // directory changed) counts the directory and starts following it,
    // unless StartFollowing did.
    bool IsOverloaded(const FileLocation& directory, std::uint64_t maxEntries, std::uint64_t maxBytes);
    // Reserves bytes about to be written into the directory when its bytes,
    // the reservations under way and these stay within maxBytes; false
    // (nothing reserved) otherwise. Starts following the directory as
    // IsOverloaded does.
    bool TryReserve(const FileLocation& directory, std::uint64_t bytes, std::uint64_t maxBytes);
    void ReleaseReservation(std::uint64_t bytes);
    // Takes the size of a file of the directory that the caller has just
    // written and closed, so that the numbers hold it before the reservation
    // for its bytes goes (the change notification confirms it later).
    void NoteFileSize(const FileLocation& directory, const std::string& name, std::uint64_t size);
    // Forgets a file of the directory that the caller has just moved away or
    // deleted, so that the numbers no longer hold it when the caller answers
    // (the change notification confirms it later).
    void NoteFileGone(const FileLocation& directory, const std::string& name);
    // How a file the caller tells of comes to its size in the directory.
    enum class Arrival { kClose, kRename };
    // Tells the size that a file of the directory will have when the caller
    // closes it, or renames it into the directory, right after this call,
    // and the sender it names (0: none): the change notification of that
    // close or rename takes them instead of looking at the file, and the
    // file is the sender's from this call on, in place of the post's hold
    // when one is given and still held (the hold is handed over, unless
    // nothing follows the directory). A caller whose rename then fails
    // drops it again, with the hold it handed over, which the post holds
    // again.
    void ExpectFileSize(const FileLocation& directory, const std::string& name, std::uint64_t size, Arrival arrival,
                        std::uint32_t sender = 0, BufferPostHold* hold = nullptr);
    void DropExpectedSize(const FileLocation& directory, const std::string& name, BufferPostHold* hold = nullptr);
    // Walks the directory now and takes its numbers: entries, their bytes,
    // and entries whose name begins with "_". A missing directory counts as
    // empty.
    void Recount(const FileLocation& directory);

    // The handed-back report files of the directory learnt since the last
    // call, oldest first: after a walk (the first, or one after lost
    // notifications) every one it found, `complete` set, and the arrivals
    // since; otherwise the arrivals alone. Starts following the directory as
    // IsOverloaded does. A name may be of a file gone meanwhile.
    struct HandedBackNames {
        std::vector<std::string> names;
        bool complete = false;
    };
    HandedBackNames TakeHandedBackNames(const FileLocation& directory);

    // The answer to a post of `bytes` from `sender` (0: none) by the two
    // limits and the fair shares of them (BufferShares.h, contended from the
    // level `contention` says), the post's own
    // file and bytes counted with the directory's, the posts under way and
    // the files about to be renamed in. A post taken is held as the
    // sender's (one file, its bytes) and among the posts under way until
    // ReleasePost or its hand-over to its file (BufferPostHold). Starts
    // following the directory as IsOverloaded does.
    BufferAdmission AdmitPost(const FileLocation& directory, std::uint32_t sender, std::uint64_t bytes,
                              std::uint64_t maxEntries, std::uint64_t maxBytes,
                              BufferContention contention = BufferContention::kAboveHalf);
    void ReleasePost(std::uint32_t sender, std::uint64_t bytes);
    // A sender refused for a full directory: it contends for the directory's
    // room until `until` unless it comes to hold any.
    void NoteWaitingSender(std::uint32_t sender, std::chrono::steady_clock::time_point until);
    // What the sender holds now: its files, those about to be renamed in and
    // its posts under way, and their bytes.
    BufferSenderHoldings::Holding GetSenderHolding(std::uint32_t sender) const;
    // The addresses holding anything now.
    std::size_t GetSenderCount() const;

    std::uint64_t GetEntryCount() const { return entryCount_; }
    std::uint64_t GetTotalBytes() const { return totalBytes_; }
    std::uint64_t GetPendingCount() const { return pendingCount_; }
    // Full walks of the directory so far (the first one included).
    std::uint64_t GetWalkCount() const { return walks_; }

    struct Follower;  // the thread and its view of the directory

private:
    void FollowDirectory(const FileLocation& directory);

    const bool countSubfolderFiles_;
    std::mutex mutex_;  // guards follower_ (starting and replacing it)
    std::unique_ptr<Follower> follower_;
    std::atomic<std::uint64_t> totalBytes_{0};
    std::atomic<std::uint64_t> entryCount_{0};
    std::atomic<std::uint64_t> pendingCount_{0};
    std::atomic<std::uint64_t> walks_{0};
    std::mutex reservationMutex_;  // the check and the addition of a reservation are one step
    std::uint64_t reserved_ = 0;
    // The holdings outlive a follower (posts under way stay held); a
    // follower adds its view of the entries and takes it back when it goes.
    mutable std::mutex holdingsMutex_;  // taken after a follower's lock, never before
    BufferSenderHoldings holdings_;
    // Under the holdings' lock: the directory as a post's check counts it
    // (the follower's view without the "_" entries, with the files about to
    // be renamed in), and the posts under way by their declared sizes, every
    // sender's and nobody's, from their checks until their files take their
    // places.
    std::uint64_t admissionFiles_ = 0;
    std::uint64_t admissionBytes_ = 0;
    std::uint64_t underWayFiles_ = 0;
    std::uint64_t underWayBytes_ = 0;
    void AddUnderWay(std::uint64_t bytes);
    void RemoveUnderWay(std::uint64_t bytes);
};

// A post admitted by AdmitPost, held as its sender's until its first file
// is expected in the directory (ExpectFileSize) or, failing that, it goes.
// One thread at a time touches it: the post's, or the one renaming the
// post's files for it while the post waits (GroupDirectorySync); the counter
// changes it under its holdings' lock together with the holdings.
class BufferPostHold {
public:
    BufferPostHold(BufferDirCounter& counter, std::uint32_t sender, std::uint64_t bytes)
        : counter_(counter), sender_(sender), bytes_(bytes) {}
    ~BufferPostHold() {
        if (held_) counter_.ReleasePost(sender_, bytes_);
    }
    BufferPostHold(const BufferPostHold&) = delete;
    BufferPostHold& operator=(const BufferPostHold&) = delete;

    bool IsHeld() const { return held_; }
    std::uint32_t GetSender() const { return sender_; }
    std::uint64_t GetBytes() const { return bytes_; }
    // The counter's: the post's file holds its place from now on, or, its
    // rename failed, the post again.
    void HandOver() { held_ = false; }
    void TakeBack() { held_ = true; }

private:
    BufferDirCounter& counter_;
    std::uint32_t sender_;
    std::uint64_t bytes_;
    bool held_ = true;
};

// A reservation of a counter's bytes, released when it goes.
class BufferReservation {
public:
    BufferReservation(BufferDirCounter& counter, std::uint64_t bytes) : counter_(counter), bytes_(bytes) {}
    ~BufferReservation() { counter_.ReleaseReservation(bytes_); }
    BufferReservation(const BufferReservation&) = delete;
    BufferReservation& operator=(const BufferReservation&) = delete;

private:
    BufferDirCounter& counter_;
    std::uint64_t bytes_;
};

// The process-wide counters: the PostResults buffer directory's, the upload
// receiver's and that of the published uploads (files of subfolders counted).
BufferDirCounter& PostResultsBufferDirCounter();
BufferDirCounter& UploadBufferDirCounter();
BufferDirCounter& PublishedUploadsDirCounter();
