#include "ReportIngest/Buffer/BadDocuments.h"

#include <map>
#include <vector>

#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Time/Instant.h"

void KeepBadDocument(const FileLocation& location, const BadDocumentSettings& settings) noexcept {
    try {
        const std::string directoryText = settings.directory ? settings.directory() : std::string();
        if (directoryText.empty()) return;
        const std::uint64_t maximumBytes = settings.maximumBytes ? settings.maximumBytes() : 0;
        const FileLocation directory(directoryText);
        const FileLocation target = FileLocation::FileLocationJoin(directory, location.GetLeafName().c_str());
        DeleteFileOrDirectoryIfPresent(target);
        if (maximumBytes == 0 || FileReadingPath(location).GetSize() <= maximumBytes)
            CopyFileReplacing(location, target);

        struct Kept {
            std::vector<FileLocation> files;
            std::uint64_t bytes = 0;
        };
        std::map<Instant, Kept> byTime;
        std::uint64_t bytes = 0;
        for (DirectoryIterator entry(directory); entry.IsValid(); entry.Next()) {
            if (!entry->IsFile()) continue;
            Kept& kept = byTime[entry->GetLastWriteTime()];
            kept.files.push_back(entry->GetLocation());
            kept.bytes += entry->GetSize();
            bytes += entry->GetSize();
        }
        while (!byTime.empty() && (byTime.size() > (settings.keep ? settings.keep() : 50u) ||
                                   (maximumBytes != 0 && bytes > maximumBytes))) {
            for (const FileLocation& old : byTime.begin()->second.files) DeleteFileOrDirectoryIfPresent(old);
            bytes -= byTime.begin()->second.bytes;
            byTime.erase(byTime.begin());
        }
    } catch (...) {
        // Keeping a copy is a courtesy; the pass goes on without it.
    }
}
