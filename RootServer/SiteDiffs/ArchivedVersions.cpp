#include "RootServer/SiteDiffs/ArchivedVersions.h"

#include <map>
#include <string>
#include <vector>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Time/Clock.h"

namespace {

// The number after the prefix of an entry name; false when the name does not
// begin with the prefix, has nothing after it, or the rest is not a numeral
// of 32 bits.
bool NumberAfterPrefix(const std::string& name, std::string_view prefix, std::uint32_t& number) {
    if (name.size() <= prefix.size() || std::string_view(name).substr(0, prefix.size()) != prefix) return false;
    try {
        number = ParseUInt32Numeral(ConstData(name.data() + prefix.size(), name.size() - prefix.size()));
        return true;
    } catch (const NotANumeral&) {
        return false;
    } catch (const NumeralTooLarge&) {
        return false;
    }
}

}  // namespace

FileLocation MakeVersionDirectoryPath(const FileLocation& archiveDirectory, const char* folderName,
                                      std::uint32_t version) {
    const std::string name = std::string(folderName) + "_" + FormatUnsignedDecimal(version);
    return FileLocation::FileLocationJoin(archiveDirectory, name.c_str());
}

VersionsToDiff FindVersionsToDiff(const FileLocation& archiveDirectory, const char* folderName,
                                  std::uint32_t numDaysToDiff, std::uint32_t maxVersionsToDiff, Instant now) {
    const std::string prefix = std::string(folderName) + "_";
    std::map<std::uint32_t, Instant> versions;
    for (DirectoryIterator entry(archiveDirectory, "*"); entry.IsValid(); entry.Next()) {
        std::uint32_t version = 0;
        if (NumberAfterPrefix(entry->GetName(), prefix, version)) versions[version] = entry->GetLastWriteTime();
    }
    VersionsToDiff result;
    if (versions.empty()) return result;
    const Instant cutoff = now - TimeInterval::Days(numDaysToDiff);
    auto at = versions.rbegin();
    result = {true, at->first, at->first};
    std::uint32_t count = 1;
    for (++at; at != versions.rend(); ++at) {
        if (at->second < cutoff) break;
        if (maxVersionsToDiff != 0 && count >= maxVersionsToDiff) break;
        result.first = at->first;
        ++count;
    }
    return result;
}

VersionsToDiff FindVersionsToDiff(const FileLocation& archiveDirectory, const char* folderName,
                                  std::uint32_t numDaysToDiff, std::uint32_t maxVersionsToDiff) {
    return FindVersionsToDiff(archiveDirectory, folderName, numDaysToDiff, maxVersionsToDiff, GetCurrentInstant());
}

void PruneArchivedVersions(const FileLocation& directory, const char* prefix, std::uint32_t newest,
                           std::uint32_t keep) {
    std::uint64_t kept = keep;
    if (newest < kept) kept = std::uint64_t{newest} + 1;
    const std::uint64_t oldestKept = std::uint64_t{newest} + 1 - kept;
    std::vector<FileLocation> doomed;
    for (DirectoryIterator entry(directory, "*"); entry.IsValid(); entry.Next()) {
        std::uint32_t version = 0;
        if (!entry->IsDirectory() || entry->IsSymbolicLink()) continue;
        if (!NumberAfterPrefix(entry->GetName(), prefix, version)) continue;
        if (version > newest || version < oldestKept) doomed.push_back(entry->GetLocation());
    }
    for (const FileLocation& location : doomed) DeleteDirectoryTree(location);
}
