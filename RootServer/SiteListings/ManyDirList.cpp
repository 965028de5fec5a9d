/*
 * Merges signed listings into one list ordered from highest to lowest version, and turns files
 * into that list and back. Parse walks nested multipart/mixed text and hands its leaf messages to
 * AddListing, which reads the version and passes both to Add; Add alone decides what stays and
 * keeps the combined version in step with the entries. Write puts the entries back into a form
 * that Parse can split again. ReadManyVersionListing goes through the same list first, so it
 * merges file entries in version order with dominated listings already gone.
 */
#include "RootServer/SiteListings/ManyDirList.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/MIME/ContentTypeReceiver.h"
#include "Sharewell/MIME/MessageMaker.h"
#include "Sharewell/MIME/MultipartMaker.h"
#include "Sharewell/MIME/MultipartWriter.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Trust/FileList.h"
#include "Sharewell/Trust/STDFileList.h"

namespace {

class VersionGetter : public FileListReceiver {
public:
    void BeginFileList(const FileListHeader& header) override { version = header.sourceVersions; }
    void ReceiveEntry(const FileListEntry&) override {}
    ManyVersion version;
};

// Finds the leaf messages of a text: one level per nested multipart/mixed
// message, each with its own reader, up to the nesting limit.
class LeafListFinder {
public:
    LeafListFinder(ConstData text, ManyDirList& list) : text_(text), list_(list) {}

    bool Run() {
        LineMaker lines(Level(0).maker);
        SendDataToReceiver(lines, text_);
        return added_;
    }

private:
    struct LevelReader : MessageReceiver {
        LevelReader(LeafListFinder& owner, int level) : finder(owner), depth(level), maker(*this) {}

        // One reader serves the messages at its depth in turn, so what the previous sibling left
        // must be cleared here; a stale content type would make a plain part look like a
        // container.
        void BeginMessage(std::uint64_t offset) override {
            start = offset;
            leaf = true;
            contentType.Reset();
        }
        DataReceiver& GetFieldReceiver(std::uint64_t, ConstData name) override {
            return name.view() == "content-type" ? static_cast<DataReceiver&>(contentType) : GetNullDataReceiver();
        }
        LineReceiver& GetBodyReceiver(std::uint64_t) override {
            // Only multipart/mixed with a boundary is split. A message of another multipart type
            // stays a leaf, so its wrapping is kept with the listing's bytes.
            if (contentType.GetContentType() != ContentTypeMultipartMixed || !contentType.HasBoundary()) {
                return GetNullLineReceiver();
            }
            // Cleared before the depth test so that a container at the limit is not taken for a
            // listing itself. With the limit 10, a leaf at depth 9 is still added, while a
            // container there is dropped with its contents.
            leaf = false;
            if (depth + 1 >= ManyDirList::kMaximumNesting) return GetNullLineReceiver();
            splitter.Attach(finder.Level(depth + 1).maker, contentType.GetBoundary());
            return splitter;
        }
        void EndMessage(std::uint64_t offset) override {
            if (!leaf || offset <= start) return;
            const ConstData listing(finder.text_.begin + start, static_cast<std::size_t>(offset - start));
            if (finder.list_.AddListing(listing)) finder.added_ = true;
        }

        LeafListFinder& finder;
        int depth;
        MessageMaker maker;
        ContentTypeReceiver contentType;
        MultipartSplitter splitter;
        std::uint64_t start = 0;
        bool leaf = true;
    };

    LevelReader& Level(int depth) {
        while (static_cast<int>(levels_.size()) <= depth) {
            // Levels are held by pointer because the line maker and the splitters go on using the
            // makers inside them, which must not move when a deeper level makes the vector grow.
            levels_.push_back(std::make_unique<LevelReader>(*this, static_cast<int>(levels_.size())));
        }
        return *levels_[static_cast<std::size_t>(depth)];
    }

    ConstData text_;
    ManyDirList& list_;
    std::vector<std::unique_ptr<LevelReader>> levels_;
    bool added_ = false;
};

// Collects a listing's header and entries.
class ListingReader : public FileListReceiver {
public:
    void BeginFileList(const FileListHeader& fileHeader) override { header = fileHeader; }
    void ReceiveEntry(const FileListEntry& entry) override { entries.push_back(entry); }
    FileListHeader header;
    std::vector<FileListEntry> entries;
};

}  // namespace

void ReadManyVersionListing(const FileLocation& path, STDFileList& list) {
    ManyDirList many;
    many.ReadFile(path);
    if (many.GetEntries().empty()) throw NotAFileList();
    // Filled apart from the caller's list and swapped in at the end, so an error partway leaves
    // that list as it was.
    STDFileList read(list.GetEntryFilter());
    read.SetBaseVersion(list.GetBaseVersion());
    std::vector<std::string> names;
    bool first = true;
    for (const ManyDirList::Entry& entry : many.GetEntries()) {
        ListingReader listing;
        SignedContentVerifier verifier;
        MultipartFileListMaker maker(listing, verifier);
        SendDataToReceiver(maker, ConstData(entry.listing));
        if (first) {
            FileListHeader header = listing.header;
            header.sourceVersions = many.GetManyVersion();
            read.BeginFileList(header);
            first = false;
        }
        for (const FileListEntry& file : listing.entries) {
            if (std::find(names.begin(), names.end(), file.name) != names.end()) continue;
            names.push_back(file.name);
            read.ReceiveEntry(file);
        }
    }
    list.Swap(read);
}

ManyVersion GetListingVersion(ConstData listing) {
    VersionGetter getter;
    SignedContentVerifier verifier;
    MultipartFileListMaker maker(getter, verifier);
    SendDataToReceiver(maker, listing);
    return getter.version;
}

bool ManyDirList::Add(ConstData listing, const ManyVersion& version) {
    ManyVersion maximum;
    auto at = entries_.begin();
    // Stops at the first entry not above the new version. An equal version therefore counts as
    // behind: its old listing is erased below and the new one takes its place.
    while (at != entries_.end() && !(at->version <= version)) {
        maximum = ManyVersion::Maximum(maximum, at->version);
        ++at;
    }
    // The maximum starts at zero, so a zero version is refused even by an empty list. With 4,1
    // ahead, 3,0 is refused too, while 2,6 passes for its second component.
    if (maximum.Dominates(version)) return false;
    const auto inserted = entries_.insert(at, Entry{version, listing.ToString()});
    maximum = ManyVersion::Maximum(maximum, version);
    for (auto next = std::next(inserted); next != entries_.end();) {
        if (maximum.Dominates(next->version)) {
            next = entries_.erase(next);
        } else {
            maximum = ManyVersion::Maximum(maximum, next->version);
            ++next;
        }
    }
    // Erased entries were dominated, so leaving them out of the maximum changes nothing. When 2,6
    // joins 4,1 and 1,7, the maximum is 4,6 at the new entry and 4,7 at the end.
    combined_ = maximum;
    return true;
}

bool ManyDirList::AddListing(ConstData listing) { return Add(listing, GetListingVersion(listing)); }

bool ManyDirList::Parse(ConstData text) { return LeafListFinder(text, *this).Run(); }

bool ManyDirList::ReadFile(const FileLocation& path) {
    const std::string text = ReadFileToString(path);
    return Parse(ConstData(text));
}

void ManyDirList::Write(DataReceiver& output) const {
    output.Begin();
    if (entries_.size() == 1) {
        output.Receive(ConstData(entries_.front().listing));
        output.End();
        return;
    }
    // A boundary that no listing holds as a delimiter line.
    std::string boundary;
    for (bool clash = true; clash;) {
        boundary = MakeMultipartBoundary(ConstData("vnt many directories"), true);
        clash = false;
        for (const Entry& entry : entries_) {
            if (entry.listing.find("--" + boundary) != std::string::npos) clash = true;
        }
    }
    std::string head = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary = \"" + boundary +
                       "\"\r\nDate: " + FormatInstant(GetCurrentInstant(), GetLocalUTCOffset()) +
                       "\r\nSource-Versions: " + combined_.ToText() + "\r\n\r\n";
    output.Receive(ConstData(head));
    for (const Entry& entry : entries_) {
        // The line break before the dashes belongs to the delimiter and not to the listing, which
        // is what lets a listing read back byte for byte.
        const std::string delimiter = "\r\n--" + boundary + "\r\n";
        output.Receive(ConstData(delimiter));
        output.Receive(ConstData(entry.listing));
    }
    const std::string closing = "\r\n--" + boundary + "--\r\n";
    output.Receive(ConstData(closing));
    output.End();
}

void ManyDirList::Clear() {
    entries_.clear();
    combined_ = ManyVersion();
}
