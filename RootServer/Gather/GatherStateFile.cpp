// GatherState.xml: the state of every site across restarts.
//
//   <?xml version="1.0"?>
//   <GatherStatus ActionSiteEpoch="Thu, 01 Jan 1970 00:00:00 +0000">
//   	<SiteStatus SiteID="1" CommittedLocation="..." CommittedVersion="3"
//   	   CommittedManyVersion="3,1" UncommittedLocation="" UncommittedVersion="0"
//   	   UncommittedManyVersion="" Status="GatherComplete"
//   	   LastRequestedTime="...">status message</SiteStatus>
//   </GatherStatus>

#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/GatherFiles.h"
#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/Gather/GatherState.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Time/TimeParser.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/XML/XMLLineWriter.h"
#include "Sharewell/XML/XMLTreeParser.h"

namespace {

// A status that is neither pending nor complete is written as GatherError, so the file holds just
// the three words that Load recognises.
const char* StatusText(std::int32_t status) {
    if (status == kGatherPending) return "GatherPending";
    if (status == kGatherComplete) return "GatherComplete";
    return "GatherError";
}

// A missing attribute reads as empty text, so Load treats both alike: without a Status a record
// falls into the unrecognised branch, and without an ExpectedVersion it counts as 0. The static
// string gives the returned reference something lasting to point to.
const std::string& Attribute(const XMLNode& element, const char* name) {
    static const std::string empty;
    const std::string* value = element.FindAttribute(ConstData(name));
    return value ? *value : empty;
}

// Empty text stands for a site without a many-part version and never reaches the parser.
ManyVersion ReadManyVersion(const std::string& text) { return text.empty() ? ManyVersion() : ParseManyVersion(text); }

}  // namespace

// The depth is raised only once the lock is held, so no other thread can see or change it halfway.
GatherState::Lock::Lock(GatherState& state) : state_(state) {
    state_.lock_.lock();
    ++state_.holdDepth_;
}

// A nested hold finds the depth still above zero, leaves both locals empty and merely unlocks. The
// outermost one takes the pending snapshot and announcements while still locked, lets go, writes
// the file and only then starts the announcements.
GatherState::Lock::~Lock() {
    std::optional<StateSnapshot> snapshot;
    std::vector<MadeAnnouncement> afterWrite;
    if (--state_.holdDepth_ == 0) {
        snapshot = std::move(state_.pendingSnapshot_);
        // Moving from an optional leaves it engaged. Without the reset the next outermost release
        // would pick up the emptied snapshot, and after a failed write could put its empty text on
        // the disk.
        state_.pendingSnapshot_.reset();
        afterWrite.swap(state_.afterWrite_);
    }
    state_.lock_.unlock();
    if (snapshot && !state_.WriteSnapshot(*snapshot)) GatherLogError("Unable to write GatherState to disk.");
    for (MadeAnnouncement& made : afterWrite) {
        // Caught one by one, so that a job that can't start neither stops the ones after it nor
        // lets an exception leave the destructor, which would end the process.
        try {
            StartNotificationJob(made.notification, std::move(made.turn));
        } catch (...) {
            GatherLogCurrentException("Unable to start a site announcement");
        }
    }
}

// Text and number are made under the same hold, so a higher generation always describes a later
// state.
GatherState::StateSnapshot GatherState::TakeSnapshot() {
    StateSnapshot snapshot;
    snapshot.text = MakeXMLDocumentText([this](XMLLineWriter& writer) {
        writer.WriteDeclaration(ConstData("GatherStatus"), {{"ActionSiteEpoch", FormatZonedTime(actionSiteEpoch_)}});
        for (const auto& [id, state] : sites_) {
            // The expected version and the many-version CRCs are not written; Load derives them
            // from the committed and uncommitted values. The request queue is not written either.
            writer.StartElementText(ConstData("SiteStatus"),
                                    {{"SiteID", std::to_string(id)},
                                     {"CommittedLocation", state.committedLocation},
                                     {"CommittedVersion", std::to_string(state.committedVersion)},
                                     {"CommittedManyVersion", FormatManyVersion(state.committedManyVersion)},
                                     {"UncommittedLocation", state.uncommittedLocation},
                                     {"UncommittedVersion", std::to_string(state.uncommittedVersion)},
                                     {"UncommittedManyVersion", FormatManyVersion(state.uncommittedManyVersion)},
                                     {"Status", StatusText(state.GetGatherStatus())},
                                     {"LastRequestedTime", FormatInstant(state.lastRequestedTime, 0)}});
            writer.WriteText(ConstData(state.statusMessage));
            writer.EndElement();
        }
    });
    // Counted after the text is complete, so a failed build uses up no number. The first snapshot
    // gets 1, above the initial generationWritten_ of 0.
    snapshot.generation = ++snapshotsTaken_;
    return snapshot;
}

// Snapshots can arrive out of order since they are written without the state's lock. If 6 gets
// here before 5, generationWritten_ is 6 and 5 returns true without touching the file.
bool GatherState::WriteSnapshot(const StateSnapshot& snapshot) {
    std::lock_guard<std::mutex> hold(fileLock_);
    // A later snapshot already on the disk holds everything this one does.
    if (snapshot.generation <= generationWritten_) return true;
    try {
        ReplaceFileContents(stateFilePath_, ConstData(snapshot.text), kGatherFileWriting);
        // Raised only after the replacement succeeded; a failed write leaves the old number, so
        // the next snapshot is not skipped.
        generationWritten_ = snapshot.generation;
        return true;
    } catch (...) {
        return false;
    }
}

bool GatherState::Save() {
    std::optional<StateSnapshot> snapshot;
    {
        Lock hold(*this);
        try {
            snapshot = TakeSnapshot();
        } catch (...) {
            return false;
        }
        // This call's own hold accounts for a depth of 1, so 2 or more means an enclosing
        // operation. If that operation saves twice, the second snapshot replaces the first and the
        // file is written once.
        if (holdDepth_ > 1) {
            // The operation around this call writes it when it lets go.
            pendingSnapshot_ = std::move(snapshot);
            return true;
        }
    }
    return WriteSnapshot(*snapshot);
}

bool GatherState::SaveNow() {
    Lock hold(*this);
    try {
        // The snapshot taken next covers everything an earlier Save in this operation left
        // pending, so the outermost release need not write it again. Announcements stay queued for
        // that release.
        pendingSnapshot_.reset();
        return WriteSnapshot(TakeSnapshot());
    } catch (...) {
        return false;
    }
}

// Loading is all or nothing: records are collected in a local map and put in place only when the
// whole file has been read. An exception on the way ends in the reset at the bottom.
void GatherState::Load() {
    Lock hold(*this);
    if (!FileItem().Find(stateFilePath_)) {
        GatherLogVerbose("No GatherState XML file found.  Starting with no state.");
        sites_.clear();
        return;
    }
    try {
        const std::string text = ReadFileToString(stateFilePath_);
        XMLTreeParserPL parser;
        parser.Begin();
        parser.Receive(ConstData(text));
        parser.End();
        const XMLNode* root = parser.GetRoot();
        // Elements still open at the end reveal a file cut short. The root's name may differ in
        // case.
        if (parser.HasError() || parser.HasOpenElements() || root == nullptr ||
            !EqualsIgnoringCase(ConstData(root->GetName()), ConstData("GatherStatus")))
            throw MalformedFile();
        ZonedTime epoch;
        if (const std::string* value = root->FindAttribute(ConstData("ActionSiteEpoch")))
            epoch = ParseZonedTime(ConstData(*value));
        std::map<std::uint32_t, SiteState> read;
        std::uint32_t highest = 0;
        for (const auto& child : root->GetChildren()) {
            const XMLNode& element = *child;
            const std::uint32_t id = ParseUnsignedDecimal(ConstData(Attribute(element, "SiteID")));
            SiteState state;
            state.committedLocation = Attribute(element, "CommittedLocation");
            state.committedVersion = ParseUnsignedDecimal(ConstData(Attribute(element, "CommittedVersion")));
            state.committedManyVersion = ReadManyVersion(Attribute(element, "CommittedManyVersion"));
            // Recomputed from the parts, so the CRC can't disagree with the list it belongs to.
            state.committedManyVersionCRC = ManyVersionCRCOf(state.committedManyVersion);
            state.uncommittedLocation = Attribute(element, "UncommittedLocation");
            state.uncommittedVersion = ParseUnsignedDecimal(ConstData(Attribute(element, "UncommittedVersion")));
            state.uncommittedManyVersion = ReadManyVersion(Attribute(element, "UncommittedManyVersion"));
            state.uncommittedManyVersionCRC = ManyVersionCRCOf(state.uncommittedManyVersion);
            state.statusMessage = element.GetText();
            const std::uint32_t expected = ParseUnsignedDecimal(ConstData(Attribute(element, "ExpectedVersion")));
            // With CommittedVersion 7 and no ExpectedVersion, expected is 0 and the site expects
            // 7.
            state.expectedVersion = expected != 0 ? expected : state.committedVersion;
            state.expectedManyVersionCRC = state.committedManyVersionCRC;
            // The earliest instant there is, so no other time compares as older than these.
            state.expectedVersionTime = Instant(std::numeric_limits<std::int64_t>::min());
            state.expectedManyVersionCRCTime = Instant(std::numeric_limits<std::int64_t>::min());
            const std::string& status = Attribute(element, "Status");
            if (status == "GatherComplete") {
                state.gatherStatusValue = kGatherComplete;
            } else if (status == "GatherError") {
                state.gatherStatusValue = kGatherError;
            } else if (status == "GatherPending") {
                // The queue did not survive the restart, so nothing would ever finish this gather;
                // kept as pending, the site would wait for an outcome that can't come.
                state.gatherStatusValue = kGatherError;
                state.statusMessage += " (Relay/RootServer shutdown while in GatherPending state.)";
            } else {
                state.gatherStatusValue = kGatherError;
                state.statusMessage += " (Unrecognized gather state treated as GatherError.)";
            }
            state.lastRequestedTime =
                Instant::FromZonedTime(ParseZonedTime(ConstData(Attribute(element, "LastRequestedTime"))));
            // Two records with the same id leave no way to tell which is right, so the whole file
            // is rejected.
            if (!read.emplace(id, std::move(state)).second) throw MalformedFile();
            if (id > highest) highest = id;
        }
        sites_ = std::move(read);
        actionSiteEpoch_ = epoch;
        // Ids the file names stay taken even when the map file lost them.
        siteIdMap_->EnsureNextIDAbove(highest);
    } catch (...) {
        GatherLogError("GatherState XML file corrupted.  Resetting all gather state.");
        sites_.clear();
        actionSiteEpoch_ = ZonedTime();
    }
}
