#pragma once
// One walk over the buffer directory: every finished report file (a name not
// beginning with "_") is read in name order, plain Results Messages and the records of
// (nested) compressed archives are handed to the pass's message handler, and
// the file is marked finished. Nothing is deleted during the walk: the pass
// deletes the finished files only after the rows taken from them are
// committed (DeleteFinishedFiles), so a failed or stopped pass leaves every
// report file where it was.
//
// A compressed archive is read through once before any of its messages is
// used: its framing and the checksums of it and of every archive nested in it
// must hold, so that a damaged archive gives no rows at all. Its messages are
// kept meanwhile (LeafMessageSpool.h) and handed on from there, so a file is
// decompressed once. With
// checkCompressedMessageSize (the default) no archive may give more than
// maximumCompressedMessageSize decompressed bytes; all the archives of one
// file together, at every nesting level, no more than
// maximumDecompressedFileBytes; archives may be nested maxMessageDepth deep;
// and no message may be longer than maximumMessageSize. With
// maximumMessageGroupBytes these bound the memory and time one report file
// and one pass can take. A file over a bound is kept as a bad document, the
// line saying which bound, and the walk goes on with the next file.
//
// With a sender budget (SenderDecompressionBudget.h), every file's
// decompressed bytes are charged to the sender it names; an archive file of
// a sender who has spent the budget of the current period, or of any sender
// once all senders together have spent theirs, waits in the directory (not
// taken, not marked) and the walk goes on with the next file, so plain
// reports (and other senders' files) are not held back by it. The archives
// of a sender that decompressed some in the period (or the one before), and
// every archive once the period's archives together cost one file's bound,
// are read after every other file of the walk, in turns by sender: the
// sender that decompressed least of late goes next, one file a turn, so no
// sender's backlog stands in front of another's. With
// maximumDecompressionRatio, a file whose archives inflate past that many
// times its size is kept as a bad document the moment they do. Within
// one walk, too, a sender's archives stop once they decompressed one file's
// bound (maximumDecompressedFileBytes): its further archives are left for the
// next walk, which the walk asks for at once (IsGroupFull), so the files
// after them in name order wait for no more than about one file's bound of
// each sender's decompression (the archive that passes it is read whole).
//
// A file that cannot be read for the moment (a file error other than end of
// file) is left alone and not marked. A file whose reading failed otherwise,
// or an archive of which a record was discarded, is copied into the bad
// documents directory and marked finished. A failure that is not the file's
// fault (the handler says which, e.g. a lost database connection) ends the
// walk at once and leaves the file unmarked.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ReportIngest/Buffer/ArchiveRecords.h"
#include "ReportIngest/Buffer/BadDocuments.h"
#include "ReportIngest/Buffer/LeafMessageSpool.h"
#include "ReportIngest/Buffer/SenderDecompressionBudget.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"

// The nesting of archives went deeper than the limit.
class MaxMessageDepthExceeded : public ExceptionPL {
public:
    explicit MaxMessageDepthExceeded(std::uint32_t depth);
    std::uint32_t GetDepth() const { return depth_; }

private:
    std::uint32_t depth_;
};

// One Results Message was longer than the limit on a message.
class MessageTooLarge : public ExceptionPL {
public:
    explicit MessageTooLarge(std::uint64_t limit);
};

// What the walk hands its messages to (the fill pass).
class ReportMessageHandler {
public:
    virtual ~ReportMessageHandler();
    // One plain Results Message, from its first byte.
    virtual void HandleMessage(DataReader& reader) = 0;
    // Messages taken so far; the walk stops between files at the group size.
    virtual std::uint32_t GetAcceptedMessageCount() const = 0;
    // Inside a catch handler while one archive record was handled: the
    // "critical" line when the failure discards only that record, or an empty
    // text when it ends the whole file. This class knows NotANumeral,
    // NumeralTooLarge and MessageTooLarge.
    virtual std::string DescribeRecordFailure();
    // Inside a catch handler: true when the failure is not the file's (it
    // then ends the walk, the file untouched). This class says false.
    virtual bool IsPassFailure();
    // Before the messages of a file are handed on: a plain file's one
    // message, or an archive's records (each failing on its own). This class
    // does nothing.
    virtual void BeginFile(const FileLocation& location, bool archive);
};

struct BufferScanSettings {
    FileLocation directory;
    std::uint32_t maximumMessageGroupSize = 1000;
    // How deep archives may be nested: the content of a file is at depth 0,
    // the records of an archive one deeper than the archive. Agents post
    // plain messages or one archive of them, and each tier of relays that
    // forwards them wraps what it forwards in one archive more.
    std::uint32_t maxMessageDepth = 4;
    bool checkCompressedMessageSize = true;
    std::uint32_t maximumCompressedMessageSize = 20971520;
    // The decompressed bytes of all archives of one file together, every
    // nesting level counted (a record's bytes count once at each archive
    // they come out of); 0: no limit.
    std::uint64_t maximumDecompressedFileBytes = 67108864;
    // The same bytes against the file's own size: a file whose archives
    // inflate past this many times its size is kept as a bad document the
    // moment they do, its line naming its sender. Archives of reports come
    // to 2-21 times their size (an agent's archive of its report 2-3, a
    // relay's of hundreds of plain reports up to 21); 0: no such bound.
    std::uint32_t maximumDecompressionRatio = 256;
    // The longest one Results Message may be (a plain file or an archive's
    // record); a longer one is discarded. 0: no limit.
    std::uint32_t maximumMessageSize = 4194304;
    // The walk stops between files once the messages it handed on hold this
    // many bytes, as it does at maximumMessageGroupSize messages; 0: no limit.
    std::uint64_t maximumMessageGroupBytes = 33554432;
    // Handed-back report files the directory may hold; a committed pass's
    // files beyond it are deleted. 0: every file is deleted.
    std::uint32_t maximumHandedBackFiles = 4096;
    // Files taken per walk at most; 0 is no limit (a pass that must find out
    // which one file the database refuses takes one).
    std::uint32_t maximumFiles = 0;
    BadDocumentSettings badDocuments;
    // What each sender's archives may decompress per period, kept by the
    // caller from walk to walk; null: no bound per sender.
    SenderDecompressionBudget* senderBudget = nullptr;
    // Files the walk leaves alone (by system path): those of a pass still
    // being written while the next pass is read.
    std::set<std::string> skippedFiles;
};

class BufferDirectoryScan {
public:
    // stopFlag may be null; it is read between files.
    BufferDirectoryScan(BufferScanSettings settings, ReportMessageHandler& handler, const std::atomic<bool>* stopFlag);

    // The walk (once per pass).
    void ScanBufferDirectory();
    // Reads one file and marks it finished unless it must be read again.
    // False when the file waits for its sender's next period (nothing of it
    // was read past its first bytes).
    bool ProcessReportFile(const FileLocation& location);
    // One level of content: a Results Message or a compressed archive. The
    // archives count their bytes against the file's budget, which the caller
    // restarts for each reading of a file.
    void ProcessReportData(DataReader& reader, std::uint32_t depth, bool& errorFlag);
    // Reads one level of content through without handling any message:
    // raises what a damaged archive raises (FormatError for a bad record tag
    // or checksum, the length limits, DecompressedFileTooLarge,
    // MaxMessageDepthExceeded, end errors).
    void VerifyReportData(DataReader& reader, std::uint32_t depth);

    // The walk stopped because the group size was reached.
    bool IsGroupFull() const { return groupFull_; }
    // Files read to their end (or discarded), in the order read.
    const std::vector<FileLocation>& GetFinishedFiles() const { return finished_; }
    // Takes the finished files away, many of them over several threads at
    // once: each handed back while there is room (see above), else deleted;
    // a file that can be neither is logged and stays (a later pass reads it
    // again). Returns the number taken away.
    std::size_t DeleteFinishedFiles();
    // Of those, the files handed back so far.
    std::size_t GetHandedBackCount() const { return handedBack_; }
    // Handed-back files the walk found in the directory.
    std::size_t GetHandedBackFoundCount() const { return handedBackFound_; }
    // Keeps every finished file as a bad document, then deletes them.
    std::size_t DiscardFinishedFiles();
    // Files the walk opened (finished or left for later), those waiting for
    // their sender's next period not counted.
    std::size_t GetTakenFileCount() const { return taken_; }
    // Archive files left waiting for their sender's next period.
    std::size_t GetWaitingFileCount() const { return waiting_; }
    // Archive files left for the next walk, their sender's share of this one
    // spent.
    std::size_t GetDeferredFileCount() const { return deferred_; }
    // Bytes of the messages handed on so far.
    std::uint64_t GetMessageBytes() const { return messageBytes_; }

private:
    // Whether an archive file waits for the budget's next period (logged
    // once a period for the sender, or for all senders).
    bool MustWaitForNextPeriod(const std::string& sender, const std::string& path,
                               SenderDecompressionBudget::Clock::time_point now);
    // In the walk's first round: whether an archive file is read after every
    // other file, its sender having decompressed some this period or the one
    // before, or all senders together one file's bound this period.
    bool IsPutOffToSecondRound(const std::string& sender) const;
    // Takes one file of the walk, unless the walk must end first (stopped,
    // the group full): false then.
    bool TakeFile(const FileLocation& location);
    // The second round: the files put off, in turns by sender.
    struct LaterFile {
        std::string sender;
        FileLocation location;
    };
    void WalkInTurns(std::vector<LaterFile> later);
    // Inside a catch handler: logs the failure, keeps the file as a bad
    // document and marks it finished.
    void DiscardUnreadable(const FileLocation& location);
    // The same for a file over one of the limits on what a file may cost,
    // the line naming the limit.
    void DiscardOverLimit(const FileLocation& location);
    // The same for a file whose archives inflate past the ratio to its size,
    // the line naming its sender.
    void DiscardInflatingPastRatio(const FileLocation& location, const std::string& sender);
    // One level of content, within the depth, the length limits and the
    // file's budget: a plain message goes to the leaf as it is; each record
    // of a compressed archive goes to the record receiver with the next
    // level's depth, and the archive's end is checked after its last record.
    using LeafReceiver = std::function<void(DataReader& message)>;
    using RecordReceiver = std::function<void(DataReader& body, std::uint32_t depth)>;
    void WalkReportData(DataReader& reader, std::uint32_t depth, const LeafReceiver& leaf,
                        const RecordReceiver& record);
    // After an archive's last record: the limits, then its end and checksum.
    void EndArchive(CompressedFileReader& archive);
    // Reads one level of an archive file's content through, as
    // VerifyReportData does, keeping every message in the spool.
    void CollectReportData(DataReader& reader, std::uint32_t depth, LeafMessageSpool& spool);
    // Hands the spooled messages on, each failure handled as a record's.
    void HandleSpooledMessages(const LeafMessageSpool& spool, bool& errorFlag);
    // Hands one record's content on, its failure discarding the record alone
    // when the handler says so (errorFlag then set).
    void HandleRecord(DataReader& body, std::uint32_t depth, bool& errorFlag);

    BufferScanSettings settings_;
    ReportMessageHandler& handler_;
    const std::atomic<bool>* stopFlag_;
    bool groupFull_ = false;
    std::size_t taken_ = 0;
    std::size_t waiting_ = 0;
    std::size_t deferred_ = 0;
    // What each sender's archives decompressed in this walk.
    std::map<std::string, std::uint64_t> walkSpent_;
    // In the walk's first round, archive files of senders that decompressed
    // some in this period are put off to the second (laterFiles_).
    bool firstRound_ = false;
    std::vector<LaterFile> laterFiles_;
    std::uint64_t messageBytes_ = 0;
    std::size_t handedBackFound_ = 0;
    std::size_t handedBack_ = 0;
    DecompressionBudget fileBudget_;
    std::vector<FileLocation> finished_;
};
