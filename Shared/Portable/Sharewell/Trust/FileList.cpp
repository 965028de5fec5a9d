/*
 * Turns the bytes of a site file list into calls on a FileListReceiver. The outer message's fields
 * are gathered as text and converted together when its body starts, which is when BeginFileList is
 * called. The body is then split into parts; each part's body is read as a message of its own, and
 * both levels fill the one shared entry_. When a part ends, its texts become a FileListEntry for
 * the receiver, and the end of the outer message closes the list.
 */
#include "Sharewell/Trust/FileList.h"

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Pipeline/HexCodec.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/Time/TimeParser.h"

namespace {

// A time text with or without a zone, taken at UTC when it has none.
bool ParseListTime(const std::string& text, Instant& instant) {
    // False stands for a missing time as well as an unreadable one, and in both cases instant
    // keeps its old value.
    if (text.empty()) return false;
    try {
        instant = Instant::FromZonedTime(ParseTimeAtOffset(text, 0));
        return true;
    } catch (const std::exception&) {
        // A damaged time leaves the entry without one.
        return false;
    }
}

}  // namespace

FileListEntryReceiver::~FileListEntryReceiver() = default;
void FileListReceiver::BeginFileList(const FileListHeader&) {}
void FileListReceiver::EndFileList() {}

// The helpers hold references to this object and the makers hold references to the helpers, so the
// object cannot be copied.
FileListMaker::FileListMaker(FileListReceiver& receiver)
    : receiver_(receiver), entryFields_(*this), part_(*this), entryMaker_(entryFields_), partMaker_(part_) {}

// One collector serves the header and entry fields alike, so a value must be complete before the
// receiver for the next field is asked for.
DataReceiver& FileListMaker::Collect(std::string& target) {
    collector_.SetTarget(target);
    return collector_;
}

void FileListMaker::BeginMessage(std::uint64_t) {
    header_ = HeaderTexts();
    contentType_.Reset();
    // Cleared so that a second document cannot pass on the header of the first.
    sawHeader_ = false;
    begun_ = false;
}

DataReceiver& FileListMaker::GetFieldReceiver(std::uint64_t, ConstData name) {
    // The comparisons are exact, so names must arrive in lower case.
    const std::string_view field = name.view();
    if (field == "content-type") return contentType_;
    if (field == "version") return Collect(header_.version);
    if (field == "source-versions") return Collect(header_.sourceVersions);
    if (field == "actionsiteepoch") {
        // Set by the field's presence, which tells an empty epoch from a missing one.
        header_.hasEpoch = true;
        return Collect(header_.epoch);
    }
    if (field == "unique-id") return Collect(header_.uniqueID);
    if (field == "fullsiteurl") return Collect(header_.fullSiteURL);
    if (field == "fullsiteurlsize") return Collect(header_.fullSiteURLSize);
    if (field == "sitediffbaseurl") return Collect(header_.diffBaseURL);
    if (field == "sitedifflist") return Collect(header_.diffList);
    if (field == "date") return Collect(header_.date);
    return GetNullDataReceiver();
}

LineReceiver& FileListMaker::GetBodyReceiver(std::uint64_t) {
    // Checked before the receiver hears of the list. The conversions below also come before
    // BeginFileList, so one that throws leaves no list half begun.
    if (contentType_.GetContentType() != ContentTypeMultipartXDirectory2) throw NotAFileList();
    FileListHeader header;
    header.version = ParseUnsignedDecimal(header_.version);
    header.sourceVersions = ManyVersion::Parse(header_.sourceVersions);
    header.hasActionSiteEpoch = header_.hasEpoch;
    header.actionSiteEpoch = header_.epoch;
    header.uniqueID = ParseUnsignedDecimal(header_.uniqueID);
    header.fullSiteURL = header_.fullSiteURL;
    header.fullSiteURLSize = ParseUnsignedDecimal(header_.fullSiteURLSize);
    header.siteDiffBaseURL = header_.diffBaseURL;
    header.siteDiffList = header_.diffList;
    header.hasDate = ParseListTime(header_.date, header.date);
    sawHeader_ = true;
    begun_ = true;
    receiver_.BeginFileList(header);
    // Without a boundary no parts can be found: the receiver gets the header and the end, but no
    // entries.
    if (!contentType_.HasBoundary()) return GetNullLineReceiver();
    splitter_.Attach(partMaker_, contentType_.GetBoundary());
    return splitter_;
}

void FileListMaker::EndMessage(std::uint64_t) {
    // The end is reported only for a list that was begun, and only once.
    if (begun_) receiver_.EndFileList();
    begun_ = false;
}

DataReceiver& FileListMaker::EntryFields::GetFieldReceiver(std::uint64_t, ConstData name) {
    EntryTexts& entry = owner_.entry_;
    const std::string_view field = name.view();
    if (field == "name") return owner_.Collect(entry.name);
    if (field == "type") return owner_.Collect(entry.type);
    if (field == "size") return owner_.Collect(entry.size);
    if (field == "sha1") return owner_.Collect(entry.sha1);
    if (field == "url") return owner_.Collect(entry.url);
    if (field == "haurlname") return owner_.Collect(entry.alternative);
    if (field == "modified") return owner_.Collect(entry.modified);
    if (field == "creation-versions") return owner_.Collect(entry.creation);
    if (field == "modification-versions") return owner_.Collect(entry.modification);
    return GetNullDataReceiver();
}

// The entry is cleared here and not when the inner message starts, because fields from the part's
// own header must last until the part ends.
void FileListMaker::Part::BeginMessage(std::uint64_t) { owner_.entry_ = EntryTexts(); }

LineReceiver& FileListMaker::Part::GetBodyReceiver(std::uint64_t) { return owner_.entryMaker_; }

void FileListMaker::Part::EndMessage(std::uint64_t) {
    const EntryTexts& entry = owner_.entry_;
    // A part with neither name nor type is no entry and is skipped; either one is enough to report
    // it.
    if (entry.name.empty() && entry.type.empty()) return;
    owner_.receiver_.ReceiveEntry(owner_.MakeEntry());
}

FileListEntry FileListMaker::MakeEntry() const {
    FileListEntry entry;
    // Only the name is decoded ("Patch%25One" becomes "Patch%One"); the URL below stays as
    // written.
    entry.name = URLDecodeToString(entry_.name);
    entry.type = entry_.type;
    entry.size = ParseUnsignedDecimal(entry_.size);
    if (!entry_.sha1.empty()) {
        char bytes[HashValue::kMaximumSize];
        const std::size_t count = DecodeHexInto(entry_.sha1, MutableData(bytes, sizeof(bytes)));
        // Only the decoded bytes go into the hash, not the whole buffer: 40 digits give 20 bytes.
        entry.sha1 = HashValue(ConstData(bytes, count));
    }
    entry.url = entry_.url;
    entry.alternativeURLName = entry_.alternative;
    entry.hasModified = ParseListTime(entry_.modified, entry.modified);
    entry.creationVersions = ManyVersion::Parse(entry_.creation);
    entry.modificationVersions = ManyVersion::Parse(entry_.modification);
    return entry;
}

// Built from the inside out, the reverse of the way the data takes: signedMaker_ passes content to
// content_, which feeds fileList_.
MultipartFileListMaker::MultipartFileListMaker(FileListReceiver& receiver, SignedContentVerifier& verifier)
    : fileList_(receiver), content_(fileList_), signedMaker_(content_, verifier) {}

void MultipartFileListMaker::End() {
    // The end must be passed on first, as it may be what completes the header. Input that still
    // has none, such as an empty file, is then refused.
    signedMaker_.End();
    if (!fileList_.SawHeader()) throw NotAFileList();
}
