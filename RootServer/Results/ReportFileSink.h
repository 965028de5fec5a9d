#pragma once
// ReportFileSink: a DataReceiver that writes a new file. Begin creates the
// file (a file error when the name exists), or with overExisting opens an
// existing one and empties it (FileNotFoundError when it is missing; nothing
// is created), Receive writes, End optionally
// flushes the data to the disk and closes the file. A sink destroyed before
// End closes and deletes its unfinished file.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileWriter.h"

class ReportFileSink : public DataReceiver {
public:
    // syncAtEnd: End waits until the data is on the disk.
    ReportFileSink(FileLocation location, bool syncAtEnd, bool overExisting = false);
    ~ReportFileSink() override;
    ReportFileSink(const ReportFileSink&) = delete;
    ReportFileSink& operator=(const ReportFileSink&) = delete;

    void Begin() override;
    void Receive(ConstData data) override;
    void End() override;

    const FileLocation& GetLocation() const { return location_; }

private:
    FileLocation location_;
    bool syncAtEnd_;
    bool overExisting_;
    FileWritingPath file_;
    FileWriter writer_;
    bool ended_ = false;
};

// Flushes a directory's entries (new names, renames) to the disk; errors are
// ignored: the names are in place either way.
void SyncDirectory(const FileLocation& directory) noexcept;

// SyncDirectory for many posts at once. A post hands over the renames that
// make its files visible and returns once they are done and on the disk; the
// posts that arrive while a flush runs wait for it, and then one of them
// renames all their files, one after the other, and flushes the directory
// once for them all. The directory's lock is taken by one thread at a time
// instead of by every writer at once, and every post answered has its names
// on the disk.
//
// A directory in memory (tmpfs, ramfs) keeps nothing over a power loss
// whatever is flushed, so there the renames run at once and nothing is
// flushed, and IsInMemory tells the writers that their files need no flush
// either.
class GroupDirectorySync {
public:
    // Runs rename (on this thread or another waiting one) and returns once
    // its name changes and every one made before the call are on the disk.
    // Rethrows what rename threw; the directory is flushed either way.
    void RenameAndSync(const FileLocation& directory, const std::function<void()>& rename);
    // The same for name changes already made.
    void Sync(const FileLocation& directory);
    // Whether the directory's file system lives in memory; looked up once
    // per directory name.
    bool IsInMemory(const FileLocation& directory);

    // Flushes made so far (for tests and benchmarks).
    std::uint64_t GetFlushCount() const;
    // Posts waiting for the next flush (for tests).
    std::size_t GetWaitingCount() const;

private:
    // One post's renames, waiting for a flush.
    struct Waiting {
        const FileLocation* directory;
        const std::function<void()>* rename;
        std::exception_ptr failure;
        bool done = false;
    };
    // Runs the renames of a batch and flushes each directory they name once.
    static void RenameAndFlush(const std::vector<Waiting*>& batch);

    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::vector<Waiting*> waiting_;
    std::uint64_t flushes_ = 0;
    bool flushing_ = false;
    std::string memoryCheckedPath_;
    bool inMemory_ = false;
};
