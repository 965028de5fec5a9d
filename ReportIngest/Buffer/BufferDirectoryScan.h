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
// used, every checksum checked, its messages kept meanwhile
// (LeafMessageSpool.h) and handed on from there, so a file is decompressed
// once. Each message is judged on its own: one that fails (its parsing, a
// length past maximumMessageSize), or a record that is an archive found
// damaged, nested deeper than maxMessageDepth or past
// maximumCompressedMessageSize, goes alone, the rest of the file with it.
// The bounds of a whole file are maximumDecompressedFileBytes, all its
// archives at every nesting level counted, and maximumCompressedMessageSize
// of its own archive: past either the reading stops, the messages read to
// their end go on, and the file is kept as a bad document, unless one
// record holds more than half of that bound by itself (a bomb among a
// relay's records): that record goes alone, skipped by its length, and its
// neighbours are read on within twice the bound in all;
// a file whose own archive is damaged (its framing or checksum) hands on only
// the messages of sound archives inside it, which their own checksums vouch
// for. With maximumMessageGroupBytes these bound the memory and time one
// report file and one pass can take. A small record that is an archive the
// same to the byte as one before in the file is passed over: its messages
// are that one's again (a bomb of copies costs one copy of each level); a
// record counts as met only once it was read sound, so a copy of one
// dropped with a damaged archive around it or for its depth is read. A
// file set aside is kept as a bad document, the line saying why, how many
// of its reports went on and which sender it came from, and the walk goes on
// with the next file.
//
// With a sender budget (SenderDecompressionBudget.h), every file's
// decompressed bytes are charged to its party (the sender it names and the
// agent a relay named for it). An archive file is first read in the walk's
// name order, beside the plain reports, held by no budget and no turn, as
// far as honest content of its size inflates (kMostHonestInflation times
// its size, Sharewell/ReportSender/ReportInflation.h, and at most the
// longest message, what a relay's bundle or an agent's archive of one
// report holds at most): honest content goes in at once, whatever others
// send. A file that inflates past that is from then on read only in its
// party's turns, within its party's budget, and so are the further archives
// of a party that sent such a file lately. Those files are read after every
// other file of the walk, in turns, between senders first and within a
// sender between its parties: the one that decompressed least of late goes
// next, one file a turn, so no backlog stands in front of another's. Such an
// archive file of a party that has spent its share of the current period,
// or of any party once all senders together have spent theirs, waits in the
// directory (not taken, not marked) and the walk goes on with the next
// file, so plain reports, honest content and other parties' files are not
// held back by it. Within one walk, too, the files in turns stop once the
// walk's archives decompressed one file's bound together
// (maximumDecompressedFileBytes): the further ones are left for the next
// walk, which the walk asks for at once (IsGroupFull). With
// maximumDecompressionRatio (off by default), a file whose archives inflate
// past that many times its size is kept as a bad document the moment they
// do.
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
#include "Sharewell/ReportSender/ReportInflation.h"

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
    // forwards them wraps what it forwards in one archive more: depths 0 to
    // 15 leave room for fourteen tiers.
    std::uint32_t maxMessageDepth = 15;
    bool checkCompressedMessageSize = true;
    // The decompressed bytes of one archive (the file's own or a record's):
    // a record past it goes alone, a file's own archive stops there.
    std::uint32_t maximumCompressedMessageSize = 67108864;
    // The decompressed bytes of all archives of one file together, every
    // nesting level counted (a record's bytes count once at each archive
    // they come out of); 0: no limit.
    std::uint64_t maximumDecompressedFileBytes = 67108864;
    // The same bytes against the file's own size: a file whose archives
    // inflate past this many times its size is kept as a bad document the
    // moment they do, its line naming its sender. 0 (the default): no such
    // bound; honest reports of one value repeated inflate a thousand times,
    // and a relay's archive of alike reports multiplies that.
    std::uint32_t maximumDecompressionRatio = 0;
    // How many times its own size an archive file may inflate, all levels
    // together, as honest content (read at once in name order); 0: no
    // archive is, every one is read in its party's turns.
    std::uint64_t honestInflation = kMostHonestInflation;
    // The longest one Results Message may be (a plain file or an archive's
    // record); a longer one is discarded. 0: no limit. Honest content
    // inflates to no more than this (a relay's bundle, and an agent's
    // archive of one report, hold at most the root server's longest report,
    // which this is at least).
    std::uint32_t maximumMessageSize = 20971520;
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
    // What each party's archives may decompress per period, and what the
    // walk learnt of the files, kept by the caller from walk to walk; null:
    // no bound per sender, every file read in name order.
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
    // once a period for the party, its sender or all senders).
    bool MustWaitForNextPeriod(const ReportParty& party, const std::string& path,
                               SenderDecompressionBudget::Clock::time_point now);
    // What an archive of `fileBytes` bytes may inflate to as honest content.
    std::uint64_t HonestBytes(std::uint64_t fileBytes) const;
    // The archive part of ProcessReportFile: false when the file waits (for
    // the next period, the walk's second round or the next walk).
    bool ProcessArchiveFile(const FileLocation& location, const ReportParty& party, std::uint64_t fileBytes,
                            DataReader& content, bool& errorFlag);
    // The file's party for its lines: the one read for the budget, or its
    // attributes read now; "a sender unknown" for none.
    std::string PartyOf(const FileLocation& location, const ReportParty& party) const;
    // What became of the file's reports so far, and its party, for its line.
    std::string DescribeFileCounts(const FileLocation& location, const ReportParty& party) const;
    // Takes one file of the walk, unless the walk must end first (stopped,
    // the group full): false then.
    bool TakeFile(const FileLocation& location);
    // The second round: the files put off, in turns by sender and party.
    struct LaterFile {
        ReportParty party;
        FileLocation location;
    };
    void WalkInTurns(std::vector<LaterFile> later);
    // Inside a catch handler: logs the failure, keeps the file as a bad
    // document and marks it finished.
    void DiscardUnreadable(const FileLocation& location, const ReportParty& party);
    // The same for a file over one of the limits on what a file may cost,
    // the line naming the limit.
    void DiscardOverLimit(const FileLocation& location, const ReportParty& party);
    // The same for a file whose archives inflate past the ratio to its size,
    // the line naming its party.
    void DiscardInflatingPastRatio(const FileLocation& location, const std::string& party);
    // One level of content, within the depth, the length limits and the
    // file's budget: a plain message goes to the leaf as it is; each record
    // of a compressed archive goes to the record receiver with the next
    // level's depth, and the archive's end is checked after its last record.
    using LeafReceiver = std::function<void(DataReader& message)>;
    using RecordReceiver = std::function<void(CompressedFileSectionReader& body, std::uint32_t depth)>;
    // True for an archive (its end and checksum checked), false for a message.
    bool WalkReportData(DataReader& reader, std::uint32_t depth, const LeafReceiver& leaf,
                        const RecordReceiver& record);
    // After an archive's last record: the limits, then its end and checksum.
    void EndArchive(CompressedFileReader& archive);
    // Reads one level of an archive file's content through, as
    // VerifyReportData does, keeping every message in the spool; a sound
    // archive vouches for the messages in it.
    void CollectReportData(DataReader& reader, std::uint32_t depth, LeafMessageSpool& spool);
    // One record of it: a failure of the record's own content drops the
    // record's messages alone; what ends the whole file is raised. A small
    // record that is an archive the same to the byte as one read sound
    // before in the file is passed over: its messages are those of that one
    // again.
    void CollectRecord(CompressedFileSectionReader& body, std::uint32_t depth, LeafMessageSpool& spool);
    void CollectRecordContent(DataReader& body, std::uint32_t depth, LeafMessageSpool& spool);
    // Drops the record begun at these counts: its messages, and the
    // records noted as sound within it.
    void DropRecord(LeafMessageSpool& spool, std::size_t firstMessage, std::size_t firstNoted);
    // Hands the spooled messages on (with vouchedOnly, those vouched for
    // only), each failure handled as a record's.
    void HandleSpooledMessages(const LeafMessageSpool& spool, bool vouchedOnly, bool& errorFlag);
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
    // What the walk's archives decompressed together.
    std::uint64_t walkArchiveBytes_ = 0;
    // The small archive records of the file read sound so far, to pass over
    // their copies, in the order noted, and the bytes they hold.
    std::set<std::string> fileRecords_;
    std::vector<std::set<std::string>::iterator> notedRecords_;
    std::size_t fileRecordBytes_ = 0;
    // The archives being read, the file's own first.
    std::vector<const CompressedFileReader*> openArchives_;
    // In the walk's first round, archive files read in turns are put off to
    // the second (laterFiles_), and so are those found past honest content.
    bool firstRound_ = false;
    // The file being read: its messages, those handed on and those that
    // failed, and its records dropped as damaged or past a bound. Only the
    // first few failures of a file get a line of their own.
    static constexpr std::uint32_t kNamedFailuresPerFile = 3;
    struct FileCounts {
        std::uint32_t messages = 0;
        std::uint32_t handedOn = 0;
        std::uint32_t failed = 0;
        std::uint32_t droppedParts = 0;
        std::uint32_t copies = 0;  // archive records passed over as copies of one before
    };
    FileCounts file_;
    std::vector<LaterFile> laterFiles_;
    std::uint64_t messageBytes_ = 0;
    std::size_t handedBackFound_ = 0;
    std::size_t handedBack_ = 0;
    DecompressionBudget fileBudget_;
    std::vector<FileLocation> finished_;
};
