#include "Database/Cache/SiteFileList.h"

#include <cstdio>
#include <fstream>

#include "Database/Objects/SiteNames.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Pipeline/HexCodec.h"

namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

std::uint32_t UnixSecondsOf(const ZonedTime& time) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(Instant::FromZonedTime(time).GetSeconds()));
}

HashValue MD5OfFile(const FileLocation& location) { return ComputeFileHash(location, GetMD5Digest()); }

}  // namespace

SiteFileList::SiteFileList(const FileLocation& listFile, const FileLocation& siteDirectory)
    : listFile_(listFile), directory_(siteDirectory) {
    std::ifstream file(listFile.GetSystemPath(), std::ios::binary);
    if (!file) return;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> fields = SplitTabs(line);
        const std::string& idText = fields[0];
        const std::uint32_t id = ParseUInt32Numeral(ConstData(idText));
        if (id == 0 && idText != "0") continue;
        if (id != 0 && FormatUnsignedDecimal(id) != idText) continue;
        SiteFileListEntry entry;
        entry.ID = id;
        const std::string versionText = fields.size() > 1 ? fields[1] : std::string();
        entry.Version = ParseManyVersion(ConstData(versionText));
        if (entry.Version.IsZero() && versionText != "0") continue;
        if (fields.size() > 2) entry.Name = fields[2];
        if (fields.size() > 3) {
            unsigned char digest[HashValue::kMaximumSize];
            const std::size_t size = DecodeHexInto(ConstData(fields[3]), MutableData(digest, sizeof digest));
            entry.Digest = HashValue(ConstData(digest, size));
        }
        const std::uint32_t seconds = fields.size() > 4 ? ParseUInt32NumeralWithDefault(ConstData(fields[4]), 0) : 0;
        entry.CreationTime = ZonedTime::FromInstant(Instant(), 0).PlusSeconds(seconds);
        entries_.push_back(std::move(entry));
    }
}

bool SiteFileList::IsFileCurrent(std::uint32_t id, const ManyVersion& version, const ZonedTime& creationTime) const {
    for (const SiteFileListEntry& entry : entries_) {
        if (entry.ID != id || entry.Version != version || !entry.CreationTime.Equals(creationTime)) continue;
        try {
            return MD5OfFile(FileLocation::FileLocationJoin(directory_, ConstData(entry.Name))).Equals(entry.Digest);
        } catch (const std::exception&) {
            return false;
        }
    }
    return false;
}

void SiteFileList::RemoveEntry(std::uint32_t id) {
    std::erase_if(entries_, [id](const SiteFileListEntry& entry) { return entry.ID == id; });
}

void SiteFileList::AddEntry(std::uint32_t id, const ManyVersion& version, const std::string& fileName,
                            const ZonedTime& creationTime) {
    SiteFileListEntry entry;
    entry.ID = id;
    entry.Version = version;
    entry.Name = fileName;
    entry.Digest = MD5OfFile(FileLocation::FileLocationJoin(directory_, ConstData(fileName)));
    entry.CreationTime = creationTime;
    RemoveEntry(id);
    entries_.push_back(std::move(entry));
}

bool SiteFileList::Save() const {
    std::string text;
    for (const SiteFileListEntry& entry : entries_) {
        const std::string version = entry.Version.IsZero() ? "0" : FormatManyVersion(entry.Version);
        text += FormatUnsignedDecimal(entry.ID) + "\t" + version + "\t" + entry.Name + "\t" + entry.Digest.ToHex() +
                "\t" + FormatUnsignedDecimal(UnixSecondsOf(entry.CreationTime)) + "\t\r\n";
    }
    try {
        ReplaceFileContents(listFile_, ConstData(text));
        return true;
    } catch (const FileIOError&) {
        return false;
    }
}

bool RemoveStaleSiteCacheFiles(const FileLocation& directory, const std::string& pattern, const std::string& siteName) {
    const auto [base, decoration] = SplitDecoratedSiteName(ConstData(siteName));
    if (decoration == 0) return false;
    bool deleted = false;
    std::vector<FileItem> stale;
    for (DirectoryIterator it(directory, pattern); it.IsValid(); it.Next()) {
        const std::string name = it->GetName();
        const std::size_t dot = name.rfind('.');
        const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
        const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
        std::pair<std::string, std::uint32_t> split;
        try {
            split = SplitDecoratedSiteName(ConstData(stem));
        } catch (const std::exception&) {
            continue;
        }
        if (!EqualsIgnoringCase(ConstData(split.first), ConstData(base))) continue;
        const bool older = split.second != 0 ? split.second < decoration
                                             : stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "__0") == 0;
        if (!older) continue;
        if (it->IsDirectory() || EqualsIgnoringCase(ConstData(extension), ".dat")) stale.push_back(*it);
    }
    for (const FileItem& item : stale) {
        if (item.IsDirectory()) {
            DeleteDirectoryTree(item.GetLocation());
        } else {
            DeleteExistingFile(item.GetLocation());
        }
        deleted = true;
    }
    return deleted;
}
