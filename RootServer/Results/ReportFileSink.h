#pragma once
// ReportFileSink: a DataReceiver that writes a new file. Begin creates the
// file (a file error when the name exists), Receive writes, End optionally
// flushes the data to the disk and closes the file. A sink destroyed before
// End closes and deletes its unfinished file.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileWriter.h"

class ReportFileSink : public DataReceiver {
public:
    // syncAtEnd: End waits until the data is on the disk.
    ReportFileSink(FileLocation location, bool syncAtEnd);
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
    FileWritingPath file_;
    FileWriter writer_;
    bool ended_ = false;
};

// Flushes a directory's entries (new names, renames) to the disk; errors are
// ignored: the names are in place either way.
void SyncDirectory(const FileLocation& directory) noexcept;

// SyncDirectory for many posts at once: every name change made before Sync
// is on the disk when it returns, and posts that finish together share one
// flush of the directory (a caller that arrives while a flush runs waits for
// the next one, which covers all who arrived meanwhile).
//
// A directory in memory (tmpfs, ramfs) keeps nothing over a power loss
// whatever is flushed, so there Sync returns at once, and IsInMemory tells
// the writers that their files need no flush either.
class GroupDirectorySync {
public:
    void Sync(const FileLocation& directory);
    // Whether the directory's file system lives in memory; looked up once
    // per directory name.
    bool IsInMemory(const FileLocation& directory);

    // Flushes made so far (for tests and benchmarks).
    std::uint64_t GetFlushCount() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::uint64_t requested_ = 0;
    std::uint64_t completed_ = 0;
    std::uint64_t flushes_ = 0;
    bool flushing_ = false;
    std::string memoryCheckedPath_;
    bool inMemory_ = false;
};
