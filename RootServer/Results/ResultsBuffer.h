#pragma once
// ResultsBuffer: stores posted reports as files of the buffer directory.
//
// Every stored report is one file named by a 64-bit file number in 16
// hexadecimal digits. It is written under "_" and the number, flushed to the
// disk, and only then renamed to its final name; the poster hears "taken"
// only after the rename is on the disk too (one flush of the directory
// serves the posts that finish together). A compressed bundle of "PRFILE:" records is stored as
// it came, or, with decompression on, split into one file per record: the
// record files are written under "_" names too and renamed together once the
// whole bundle has been read and verified; a bundle that cannot be split is
// stored whole, and none of its records is kept separately.
//
// A post writes over a report file the filling service handed back
// (HandedBackFiles.h) when there is one, instead of creating its "_" file:
// the file is opened without creating, emptied, written and flushed under its
// handed-back name, which no reader takes for a report, and renamed to its
// final name as a new file would be. A post cut short leaves it under that
// name or deletes it. A post that finds the disk full deletes handed-back
// files no post holds until the rest of its body fits, and is refused only
// when none is left to give up.
//
// At start (InitializeFileNumber) "_" report files left by an interrupted run
// are deleted: none of them was ever answered as taken, so their posters send
// them again; and the directory's counter walks it and starts following it
// there, so that no post waits for that walk.
//
// The free functions at the end act on the process-wide object.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "RootServer/Results/BufferDirCounter.h"
#include "RootServer/Results/HandedBackFiles.h"
#include "RootServer/Results/PostResultsReply.h"
#include "RootServer/Results/PostResultsSettings.h"
#include "RootServer/Results/ReportFileSink.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Threads/CriticalSection.h"

class CompressedFileReader;

class ResultsBuffer {
public:
    // Bundles nested deeper than this are stored whole, not split.
    static constexpr int kMaxBundleDepth = 16;

    // Over the process-wide settings and counter.
    static ResultsBuffer& Instance();

    ResultsBuffer(const PostResultsSettings& settings, BufferDirCounter& counter);
    ResultsBuffer(const ResultsBuffer&) = delete;
    ResultsBuffer& operator=(const ResultsBuffer&) = delete;

    // Under the lock: deletes the "_" report files of an interrupted run,
    // raises the file number to the highest one present in the buffer and
    // carbon-copy directories, has the counter walk the buffer directory and
    // follow it, and marks the numbering initialized.
    // ConfigurationUnavailableException when not configured.
    void InitializeFileNumber(CriticalSection& lock);
    bool IsInitialized() const { return initialized_; }
    // How many "_" files the last InitializeFileNumber deleted.
    std::size_t GetRemovedUnfinishedCount() const { return removedUnfinished_; }

    // True when the buffer directory holds more entries or bytes than its
    // limits allow; ConfigurationUnavailableException when not configured.
    bool IsResultsBufferOverloaded();

    // Reads `length` bytes from the client and stores them as described
    // above; throws on failure (ClientReadError, FileWriteError, the file
    // errors, ConfigurationUnavailableException).
    void WriteResultsFile(ClientWriter& client, CriticalSection& lock, std::uint64_t length);

    // The request entry: checks, stores and replies (every reply has status
    // 200). Never throws; returns whether the reply was written. Every file
    // stored names the poster's address (senderAddress, host byte order; 0:
    // none) as its sender, and the agent a relay named for the post
    // (agentAddress, its kRelayedAgentHeader; 0: none) as its agent
    // (Sharewell/ReportSender/ReportSender.h). A post is refused as for an
    // overloaded directory when the directory holds more than its limits,
    // or when it is contended and the poster's address holds more than its
    // fair share of it (BufferShares.h); a post taken counts as its
    // address's from its check on. A posted archive is read once before it
    // is taken (ReportArchiveCount.h), its first 4 MiB decompressed and no
    // further than honest content inflates: one that holds a report longer than a
    // post may be (with the length check on) is refused as the plain report
    // would be, and one whose content is nested deeper than the filling
    // service reads (MaxMessageDepth) is refused with a reply that says so,
    // where both were taken before and dropped by the filling service.
    bool HandlePostResults(ClientWriter& client, CriticalSection& lock, const char* method, std::uint32_t length,
                           const PostResultsLog& log, std::uint32_t senderAddress = 0, std::uint32_t agentAddress = 0);

    // At a relay (ParentRelayURL), whose files leave as fast as it forwards
    // them rather than as a filling service takes them, the fair shares of
    // the directory apply from its first file on, not only once it is half
    // full: one client posting faster than the relay forwards holds its
    // share, never the directory (BufferShares.h).
    void SetSharesFromFirstFile(bool fromFirstFile) { sharesFromFirstFile_ = fromFirstFile; }

    // Whether the buffer directory lives in memory (nothing is flushed
    // there); false when not configured.
    bool StoresInMemory();
    // Whether a post is stored in memory alone and quickly: the buffer
    // directory lives in memory (nothing is flushed there), no carbon copy
    // is written and no bundle split. False when not configured.
    bool StoresQuicklyInMemory();

    // Flushes of the buffer directory so far: posts that finish together
    // share one.
    std::uint64_t GetDirectoryFlushCount() const { return directorySync_.GetFlushCount(); }

    // Posts' files written over a handed-back file so far.
    std::uint64_t GetReusedFileCount() const { return reusedFiles_; }
    // Room of handed-back files given up so far for posts on a full disk, in bytes.
    std::uint64_t GetRoomGivenUp() const { return roomGivenUp_; }

    // The last file number handed out.
    std::uint64_t GetFileNumber(CriticalSection& lock) const;

    // For tests: runs after a post's files are written and flushed, before
    // any is renamed.
    void SetBeforeRenameHook(std::function<void()> hook) { beforeRename_ = std::move(hook); }
    // For tests: runs once a post's first bytes are handed to its file,
    // before the rest of the body is read.
    void SetWhileWritingHook(std::function<void()> hook) { whileWriting_ = std::move(hook); }

private:
    struct StoredFile {
        FileLocation temporary;  // "_" and the number, or the handed-back name written over
        FileLocation final;
        std::uint64_t size = 0;
        std::uint32_t sender = 0;  // the poster's address; 0: none
    };
    // The files one post has made so far, all still under "_" names.
    struct Plan {
        std::vector<StoredFile> renames;         // report files, in number order
        std::vector<FileLocation> splitBundles;  // bundles whose records are in renames
        void Append(Plan&& other);
        void Discard() noexcept;  // deletes every file of the plan
    };
    // What one post carries through its nested bundles: its reading of the
    // settings, and the decompressed bytes it may produce across all of them.
    struct Budget {
        PostResultsSettings::PostReadings readings;
        bool limited = false;
        std::uint64_t limit = 0;
        std::uint64_t finished = 0;
        std::vector<const CompressedFileReader*> active;
        std::uint32_t senderAddress = 0;      // the poster's address; 0: none
        std::string sender;                   // the same as text; empty: none
        std::string agent;                    // the agent a relay named, as text; empty: none
        std::vector<std::string> handedBack;  // handed-back names reserved to the post
        std::uint64_t Remaining() const;
    };

    bool IsOverloaded(const PostResultsSettings::PostReadings& readings);
    // `hold`: the post's place among its sender's until its first file takes it.
    void WriteResultsFile(ClientWriter& client, CriticalSection& lock, std::uint64_t length,
                          const PostResultsSettings::PostReadings& readings, std::uint32_t senderAddress,
                          std::uint32_t agentAddress, BufferPostHold* hold);
    // Reads the posted archive (a "_" file written whole) as its filling
    // service will: ReportInArchiveTooLongError, ArchiveNestedTooDeepError
    // for what it would drop.
    void CheckPostedArchive(const FileLocation& file, std::uint64_t length) const;
    std::uint64_t NextFileNumber(CriticalSection& lock);
    StoredFile StoreBody(ClientWriter& client, CriticalSection& lock, std::uint64_t length, Plan& plan, Budget& budget,
                         int depth);
    bool SplitBundle(const FileLocation& bundle, ClientWriter& client, CriticalSection& lock, Plan& records,
                     Budget& budget, int depth);
    void Commit(Plan& plan, const StoredFile& body, BufferPostHold* hold);
    // Runs a step of writing a post's file; should the disk be full, gives up
    // the room of handed-back files for the `bytes` the post still has to
    // write and runs it again, as long as any is given up.
    template <class Step>
    void WithRoom(const FileLocation& directory, std::uint64_t bytes, const Step& step);
    // Renames the file to its final name (MoveFileNew), telling the counter
    // the size and sender it arrives with (the file takes the post's place
    // among its sender's, when the post still holds one).
    void MoveIntoPlace(const StoredFile& file, BufferPostHold* hold);

    const PostResultsSettings& settings_;
    BufferDirCounter& counter_;
    std::uint64_t fileNumber_ = 0;
    std::atomic<bool> initialized_{false};
    std::size_t removedUnfinished_ = 0;
    std::function<void()> beforeRename_;
    std::function<void()> whileWriting_;
    GroupDirectorySync directorySync_;
    HandedBackFiles handedBackFiles_{counter_};
    std::atomic<std::uint64_t> reusedFiles_{0};
    std::atomic<std::uint64_t> roomGivenUp_{0};
    std::atomic<bool> sharesFromFirstFile_{false};
};

// The process-wide forms.
bool HandlePostResults(ClientWriter& client, CriticalSection& lock, const char* method, std::uint32_t length,
                       const PostResultsLog& log, std::uint32_t senderAddress = 0, std::uint32_t agentAddress = 0);
void WriteResultsFile(ClientWriter& client, CriticalSection& lock, std::uint64_t length);
void InitializeFileNumber(CriticalSection& lock);
bool IsResultsBufferOverloaded();
