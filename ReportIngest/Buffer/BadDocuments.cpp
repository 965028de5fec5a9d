/*
 * Copies one discarded file into the bad documents directory, then lists that directory and
 * deletes files until both bounds hold. Nothing is remembered between calls: the lists and totals
 * per sender are rebuilt from the disk each time, so files that came there by other means count
 * too. Each sender's list must be sorted before the first deletion, since giving up a file only
 * moves that sender's position along it.
 */
#include "ReportIngest/Buffer/BadDocuments.h"

#include <algorithm>
#include <map>
#include <vector>

#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/ReportSender/ReportSender.h"
#include "Sharewell/Time/Instant.h"

namespace {

struct KeptDocument {
    FileLocation location;
    Instant lastWrite;
    std::string name;
    std::uint64_t bytes = 0;
};

// One sender's kept documents, the oldest first, and what they hold.
struct SenderDocuments {
    std::vector<KeptDocument> documents;
    std::size_t next = 0;  // the oldest not yet given up
    // Covers the documents from next on, so it has to be lowered with each one given up.
    std::uint64_t bytes = 0;

    std::size_t Count() const { return documents.size() - next; }
    const KeptDocument& Oldest() const { return documents[next]; }
};

// The sender that gives up its oldest document next: the one holding the
// most files (or bytes), of equals the one whose oldest is oldest.
SenderDocuments* LargestHolder(std::map<std::string, SenderDocuments>& senders, bool byBytes) {
    SenderDocuments* largest = nullptr;
    for (auto& [sender, held] : senders) {
        // A sender that has given up everything stays in the map, and Oldest() would read past the
        // end of its documents.
        if (held.Count() == 0) continue;
        if (!largest) {
            largest = &held;
            continue;
        }
        const std::uint64_t mine = byBytes ? held.bytes : held.Count();
        const std::uint64_t theirs = byBytes ? largest->bytes : largest->Count();
        // With 3 files each, a sender whose oldest dates from 1000 is taken before one whose
        // oldest dates from 2000.
        if (mine > theirs || (mine == theirs && held.Oldest().lastWrite < largest->Oldest().lastWrite)) largest = &held;
    }
    return largest;
}

}  // namespace

void KeepBadDocument(const FileLocation& location, const BadDocumentSettings& settings) noexcept {
    try {
        // An unset function is tested for first, as calling an empty std::function raises.
        const std::string directoryText = settings.directory ? settings.directory() : std::string();
        if (directoryText.empty()) return;
        const std::uint64_t maximumBytes = settings.maximumBytes ? settings.maximumBytes() : 0;
        const FileLocation directory(directoryText);
        const FileLocation target = FileLocation::FileLocationJoin(directory, location.GetLeafName().c_str());
        DeleteFileOrDirectoryIfPresent(target);
        // With a bound of 1000 a file of 1001 bytes is not copied, but the directory is still
        // pruned below.
        if (maximumBytes == 0 || FileReadingPath(location).GetSize() <= maximumBytes) {
            CopyFileReplacing(location, target);
            const std::string sender = ReadReportSender(location);
            if (!sender.empty()) WriteReportSender(target, sender);
        }

        std::map<std::string, SenderDocuments> senders;
        std::size_t count = 0;
        std::uint64_t bytes = 0;
        for (DirectoryIterator entry(directory); entry.IsValid(); entry.Next()) {
            if (!entry->IsFile()) continue;
            SenderDocuments& held = senders[ReadReportSender(entry->GetLocation())];
            held.documents.push_back(
                {entry->GetLocation(), entry->GetLastWriteTime(), entry->GetName(), entry->GetSize()});
            held.bytes += entry->GetSize();
            bytes += entry->GetSize();
            ++count;
        }
        for (auto& [sender, held] : senders) {
            // Equal times are settled by name, so the order does not hang on how the directory
            // lists its files.
            std::sort(held.documents.begin(), held.documents.end(), [](const KeptDocument& a, const KeptDocument& b) {
                return a.lastWrite != b.lastWrite ? a.lastWrite < b.lastWrite : a.name < b.name;
            });
        }
        const std::uint32_t keep = settings.keep ? settings.keep() : 50u;
        for (;;) {
            // The number is settled first: with 8 files and keep at 6, two go from whoever then
            // holds the most files, and only after that do bytes choose the holder.
            const bool tooMany = count > keep;
            if (!tooMany && (maximumBytes == 0 || bytes <= maximumBytes)) break;
            SenderDocuments* holder = LargestHolder(senders, !tooMany);
            if (!holder) break;
            const KeptDocument& oldest = holder->Oldest();
            DeleteFileOrDirectoryIfPresent(oldest.location);
            holder->bytes -= oldest.bytes;
            bytes -= oldest.bytes;
            --count;
            // The entry stays in the vector, so the reference above remains valid; each turn uses
            // up one document, which bounds the loop.
            ++holder->next;
        }
    } catch (...) {
        // Keeping a copy is a courtesy; the pass goes on without it.
    }
}
