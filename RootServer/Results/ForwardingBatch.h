#pragma once
// ForwardingBatch: the report files of the buffer directory a relay sends on
// in one post to its parent relay, chosen so that the parent takes the post
// whole and fills every report of it, in turns by the agents that posted
// them.
//
// Turns: the files are grouped by their sender (the address that posted
// them here, the file's sender attribute), and a sender's files by the agent
// a child relay named for them (the agent attribute; none for an agent's own
// posts), each agent's files in name order (the order they came in, so each
// computer's reports stay in theirs). A bundle takes one file of each sender
// in turn, and within a sender's turns one of each of its agents in turn, so
// that no sender's files, however many wait, are ahead of another's by more
// than a turn; the sender and agent that led a forward go last in the next
// one's turns (ForwardingQueue::Forwarded).
//
// Bounds: the bundle stays within a count of files and two bounds in bytes:
// its records (what the parent's post holds before it is compressed, which
// its post length bounds), and what the parent decompresses of it, every
// archive at every nesting level counted as the parent's root server and
// filling service count them (ReportArchiveCount.h). Each file is read once
// to count them and what the count found is kept while the file waits.
//
// A file goes alone, as it is, not in a bundle, when a bundle would not be
// what the parent fills whole: a report as long as the longest post, an
// archive that inflates past what a bundle may or past what honest content
// inflates to (ReportInflation.h), a damaged one, or one whose content is
// nested as deep as the parent's filling service reads (MaxMessageDepth): a
// bundle adds one level of nesting, a file sent as it is none. The parent
// meets it as it would meet it from its agent. A forward of such a file is
// led by its sender's and agent's turn, as a bundle is, and is followed by
// the next forward at once (PostResultsPlugIn.h).
//
// Naming: a forward whose files are all one agent's names that agent (its
// agent attribute, else its sender), so that the parent charges what the
// files cost to it (Sharewell/ReportSender/ReportSender.h).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RootServer/Results/ReportArchiveCount.h"
#include "Sharewell/Files/FileLocation.h"

// A report file of the directory that cannot be read: one that can never be
// forwarded.
struct UnreadableReportFile {
    FileLocation location;
};

struct ForwardingBounds {
    std::uint32_t files = 500;
    // The bytes of the bundle's records, before it is compressed.
    std::uint64_t recordBytes = 0;
    // What the parent decompresses of the bundle, all its archives counted.
    std::uint64_t decompressedBytes = 0;
    // The deepest content the parent's filling service reads (its
    // MaxMessageDepth): a file whose content is nested this deep goes alone.
    std::uint32_t depth = 15;
};

// The bounds for a parent that takes posts of up to `postLength` bytes,
// bundles that decompress to `compressedSize` at most and content nested
// `depth` deep at most (its "MaxPostLength", "MaxCompressedSize" and
// "MaxMessageDepth", taken to be the relay's own): the records leave room
// for what compression may add to data it cannot shrink.
ForwardingBounds BoundsForParent(std::uint32_t files, std::uint64_t postLength, std::uint64_t compressedSize,
                                 std::uint32_t depth = 15);

struct ForwardingBatch {
    std::vector<FileLocation> files;
    // One file sent as it is instead of in a bundle.
    bool asItIs = false;
    // The agent every file is of (host byte order; 0: files of several, or
    // of an agent not known), whom the forward names.
    std::uint32_t agent = 0;
    // The sender and agent whose turn led the batch.
    std::uint32_t leadSender = 0;
    std::uint32_t leadAgent = 0;
};

// What a relay knows of one file waiting in its directory.
struct ForwardingQueueFile {
    FileLocation location;
    std::uint64_t size = 0;
    std::uint32_t sender = 0;   // host byte order; 0: none
    std::uint32_t agent = 0;    // named by a child relay; 0: none
    std::uint64_t listing = 0;  // the last listing that found it
    bool unreadable = false;    // its last reading failed
    // What its archives hold, once counted, and the bounds of that count.
    bool counted = false;
    std::uint64_t countedWithin = 0;
    std::uint32_t countedDepth = 0;
    ReportArchiveCount count;
};

// The files waiting in the relay's directory, as far as it has learnt them,
// and whose turn leads the next batch. One thread uses it (the forwarding
// worker's).
class ForwardingQueue {
public:
    // Lists the directory (its report files; "_" names are not) and chooses
    // the next batch. `stop` is asked between files; a stop gives an empty
    // batch. UnreadableReportFile for a file that cannot be read.
    ForwardingBatch Choose(const FileLocation& directory, const ForwardingBounds& bounds,
                           const std::function<bool()>& stop);
    // The parent took the batch: its files are gone, and its lead goes last
    // in the next turns.
    void Forwarded(const ForwardingBatch& batch);
    // A file of the batch could not be read to be sent: it is read again
    // before the next batch of one file, and dropped by the caller when that
    // fails too (UnreadableReportFile).
    void Unreadable(const FileLocation& file);

private:
    // Learns the files of the listing not known yet (their sizes, senders
    // and agents) and forgets those gone.
    void Learn(const FileLocation& directory, const std::function<bool()>& stop);
    // What the file's archives hold, counted once for the bounds.
    static const ReportArchiveCount& CountOf(ForwardingQueueFile& file, const ForwardingBounds& bounds);
    // The same; null for a file gone, UnreadableReportFile (the file marked
    // so) for one that cannot be read.
    static const ReportArchiveCount* CountOrThrow(ForwardingQueueFile& file, const ForwardingBounds& bounds);
    // Whether the file goes alone, as it is, rather than in a bundle.
    static bool GoesAlone(const ForwardingQueueFile& file, const ReportArchiveCount& count,
                          const ForwardingBounds& bounds);

    std::map<std::string, ForwardingQueueFile> files_;  // by name
    std::uint64_t listing_ = 0;
    bool anyForwarded_ = false;
    std::uint32_t lastSender_ = 0;
    // Per sender, the agent whose turn led its last batch.
    std::map<std::uint32_t, std::uint32_t> lastAgent_;
};

// Writes the bundle of the batch's files into `bundle`; false on a stop.
// UnreadableReportFile for a file that cannot be read.
bool WriteForwardingBundle(const ForwardingBatch& batch, const FileLocation& bundle, const std::function<bool()>& stop);
