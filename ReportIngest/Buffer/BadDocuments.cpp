#include "ReportIngest/Buffer/BadDocuments.h"

#include <map>
#include <vector>

#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Time/Instant.h"

void KeepBadDocument(const FileLocation& location, const BadDocumentSettings& settings) noexcept {
    try {
        const std::string directoryText = settings.directory ? settings.directory() : std::string();
        if (directoryText.empty()) return;
        const FileLocation directory(directoryText);
        const FileLocation target = FileLocation::FileLocationJoin(directory, location.GetLeafName().c_str());
        DeleteFileOrDirectoryIfPresent(target);
        CopyFileReplacing(location, target);

        std::map<Instant, std::vector<FileLocation>> byTime;
        for (DirectoryIterator entry(directory); entry.IsValid(); entry.Next()) {
            if (!entry->IsFile()) continue;
            byTime[entry->GetLastWriteTime()].push_back(entry->GetLocation());
        }
        while (!byTime.empty() && byTime.size() > (settings.keep ? settings.keep() : 50u)) {
            for (const FileLocation& old : byTime.begin()->second) DeleteFileOrDirectoryIfPresent(old);
            byTime.erase(byTime.begin());
        }
    } catch (...) {
        // Keeping a copy is a courtesy; the pass goes on without it.
    }
}
