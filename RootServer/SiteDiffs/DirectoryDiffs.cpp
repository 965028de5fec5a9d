#include "RootServer/SiteDiffs/DirectoryDiffs.h"

#include "RootServer/Archive/ArchiveWriter.h"
#include "RootServer/FileSets/CreateFileSetError.h"
#include "RootServer/FileSets/DirectoryFileSet.h"
#include "RootServer/Files/DirectoryTrees.h"
#include "RootServer/SiteDiffs/ArchivedVersions.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextFormat.h"
#include "Sharewell/Difference/DifferenceWriter.h"
#include "Sharewell/Difference/MakeDifference.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Time/Clock.h"

namespace {

FileLocation Join(const FileLocation& directory, const std::string& name) {
    return FileLocation::FileLocationJoin(directory, name.c_str());
}

bool IsDirectory(const FileLocation& location) {
    const FileItem item = FileItem::FileItemAt(location);
    return item.IsFound() && item.IsDirectory();
}

bool Exists(const FileLocation& location) { return FileItem::FileItemAt(location).IsFound(); }

std::uint64_t SizeOrZero(const FileLocation& location) {
    const FileItem item = FileItem::FileItemAt(location);
    return item.IsFound() ? item.GetSize() : 0;
}

void CopyModificationTime(const FileLocation& from, const FileLocation& to) {
    try {
        FileItem target = FileItem::FileItemAt(to);
        target.SetLastWriteTime(FileItem::FileItemAt(from).GetLastWriteTime());
        target.ApplyLastWriteTime();
    } catch (const FileIOError&) {
        throw CreateFileSetError("CopyModificationTime error.\n");
    }
}

// Difference data of one Copy of the old file's whole length.
void WriteWholeCopy(const FileLocation& target, std::uint64_t length) {
    FileWritingPath file(target);
    FileDataSink sink(file, 0, 1);
    DifferenceWriter writer(sink);
    writer.Begin();
    while (length > 0) {
        const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, 0x7FFFFFFF));
        writer.Copy(piece);
        length -= piece;
    }
    writer.End();
    file.Close();
}

void WriteDifferenceFile(const FileLocation& newFile, const FileLocation& oldFile, const FileLocation& target) {
    FileReader newReader(newFile);
    FileReader oldReader(oldFile);
    FileWritingPath file(target);
    FileDataSink sink(file, 0, 1);
    DifferenceWriter writer(sink);
    MakeDifference(newReader, oldReader, writer);
    file.Close();
}

}  // namespace

bool ChangedNameList::Contains(const std::string& name) const {
    for (const std::string& present : names_) {
        if (EqualsIgnoringCase(ConstData(present), ConstData(name))) return true;
    }
    return false;
}

void ChangedNameList::Add(const std::string& name) {
    if (!Contains(name)) names_.push_back(name);
}

DiffCache::DiffCache(FileLocation cacheDirectory, const STDFileList& archivedList,
                     const std::map<std::string, std::string>& newDigests)
    : cacheDirectory_(std::move(cacheDirectory)), archivedList_(archivedList), newDigests_(newDigests) {}

const std::string& DiffCache::GetNewDigest(const std::string& name) const {
    const auto found = newDigests_.find(name);
    if (found == newDigests_.end()) {
        throw CreateFileSetError("Attempt to diff file that was not in temporary new version folder.\n");
    }
    return found->second;
}

std::string DiffCache::GetArchivedDigest(const std::string& name) const {
    const STDFileListEntry* entry = archivedList_.FindEntry(ConstData(name));
    if (entry == nullptr) throw CreateFileSetError("Attempt to diff file that was not in archived site listing.\n");
    return entry->sha1.ToHex();
}

FileLocation DiffCache::CachePath(const std::string& name) const {
    return Join(cacheDirectory_, "_dif_" + GetArchivedDigest(name) + "_to_" + GetNewDigest(name));
}

DiffCache::State DiffCache::Lookup(const std::string& name, FileLocation& cached) const {
    if (GetArchivedDigest(name) == GetNewDigest(name)) return State::Unchanged;
    cached = CachePath(name);
    return Exists(cached) ? State::Cached : State::NotCached;
}

void DiffCache::Store(const std::string& name, const FileLocation& differenceFile) const {
    if (GetArchivedDigest(name) == GetNewDigest(name)) return;
    CopyFileReplacing(differenceFile, CachePath(name));
}

DiffDir::DiffDir(DiffContext& context, const FileLocation& output, const TimeTable& times) : context_(context) {
    DiffDirectory();
    try {
        WriteDirectoryFileSet(context_.workingDirectory.GetLocation(), output, times, FileSetForm::DiffSite);
    } catch (const CreateFileSetError& error) {
        throw CreateFileSetError(
            FormatToString("Unable to make diff site file list in DiffDir::DiffDir:\n%s\n", error.what()));
    }
    const std::uint64_t size = SizeOrZero(output);
    if (context_.byteTotal / 5120 + 2 * std::uint64_t{context_.fileCount} < size / 5120 + 2) {
        DeleteFileOrDirectoryIfPresent(output);
        DeleteFileOrDirectoryIfPresent(FileLocation(output.str() + "u"));
    }
}

void DiffDir::DiffDirectory() {
    if (!IsDirectory(context_.oldDirectory) || !IsDirectory(context_.newDirectory) ||
        !IsDirectory(context_.workingDirectory.GetLocation())) {
        throw CreateFileSetError("DiffDir::DiffDirectory failed because one of the parameters was not a directory.\n");
    }
    DiffDirectoryFiles();
}

void DiffDir::DiffDirectoryFiles() {
    std::vector<std::string> names;
    for (DirectoryIterator entry(context_.newDirectory, "*"); entry.IsValid(); entry.Next()) {
        if (entry->IsRegularFile()) names.push_back(entry->GetName());
    }
    for (const std::string& name : names) DiffProcessFile(name);
}

void DiffDir::DiffProcessFile(const std::string& name) {
    if (IsBookkeepingName(ConstData(name))) return;
    const FileLocation oldFile = Join(context_.oldDirectory, name);
    const FileLocation newFile = Join(context_.newDirectory, name);
    const FileLocation working = context_.workingDirectory.GetLocation();
    const FileLocation copy = Join(working, name);
    const FileLocation difference = Join(working, "__dif_" + name);

    if (!Exists(oldFile)) {
        context_.changedNames.Add(name);
        context_.byteTotal += SizeOrZero(newFile);
        ++context_.fileCount;
        try {
            CopyFileReplacing(newFile, copy);
        } catch (const FileIOError&) {
            throw CreateFileSetError("DiffProcessFile error.\n");
        }
        CopyModificationTime(newFile, copy);
        return;
    }
    FileLocation cached;
    switch (context_.cache.Lookup(name, cached)) {
        case DiffCache::State::Unchanged:
            // Unchanged against this version, but changed against a newer
            // archived one: the diff site still carries it, as one Copy.
            if (!context_.changedNames.Contains(name)) return;
            WriteWholeCopy(difference, SizeOrZero(oldFile));
            context_.byteTotal += SizeOrZero(oldFile);
            ++context_.fileCount;
            CopyModificationTime(newFile, difference);
            return;
        case DiffCache::State::Cached: try { CopyFileReplacing(cached, difference);
            } catch (const FileIOError&) {
                throw CreateFileSetError("DiffProcessFile error: unable to copy into temp directory.\n");
            }
            break;
        case DiffCache::State::NotCached:
            WriteDifferenceFile(newFile, oldFile, difference);
            context_.cache.Store(name, difference);
            break;
    }
    context_.changedNames.Add(name);
    context_.byteTotal += SizeOrZero(newFile);
    ++context_.fileCount;
    CopyModificationTime(newFile, difference);
}

void CreateFileSetAndDiffs(const FileLocation& newDirectory, const FileLocation& archiveDirectory,
                           const char* folderName, std::uint32_t firstVersion, std::uint32_t lastVersion,
                           const TimeTable& times) {
    try {
        const FileLocation cacheDirectory = Join(newDirectory.GetParent(), "tempDiffCache");
        EnsureDirectoryExists(cacheDirectory);
        const FileLocation fullSite = Join(newDirectory, "__fullsite");
        try {
            WriteDirectoryFileSet(newDirectory, fullSite, times, FileSetForm::FullSite);
        } catch (const CreateFileSetError& error) {
            throw CreateFileSetError(FormatToString("Failed to make full site fileset for directory '%s':\n%s\n",
                                                    newDirectory.GetText(), error.what()));
        }
        const std::uint64_t fullSize = SizeOrZero(fullSite);
        const std::map<std::string, std::string> newDigests = MakeDigestMap(newDirectory);
        ChangedNameList changedNames;

        if (firstVersion != 0) {
            ReplacementFile allDiffsFile(Join(newDirectory, "__alldiffs"));
            ArchiveWriter allDiffs(allDiffsFile.GetFile());
            const Instant now = GetCurrentInstant();
            for (std::uint64_t version = lastVersion; version >= firstVersion && version > 0; --version) {
                const auto number = static_cast<std::uint32_t>(version);
                const FileLocation archived = MakeVersionDirectoryPath(archiveDirectory, folderName, number);
                if (!IsDirectory(archived)) continue;
                STDFileList archivedList(FileListEntries::AllFiles);
                ReadSiteFileList(Join(archived, "__sdirlist"), archivedList);
                const DiffCache cache(cacheDirectory, archivedList, newDigests);
                DiffContext context{archived, newDirectory, TemporaryDirectory(), changedNames, cache};
                const std::string siteName = "__diffsite" + FormatUnsignedDecimal(number);
                const FileLocation diffSite = Join(newDirectory, siteName);
                const FileLocation twin(diffSite.str() + "u");
                DiffDir{context, diffSite, times};
                if (Exists(diffSite)) {
                    if (fullSize < SizeOrZero(diffSite)) {
                        DeleteFileOrDirectoryIfPresent(diffSite);
                    } else {
                        allDiffs.AddEntry(twin, siteName.c_str(), now);
                    }
                }
                DeleteFileOrDirectoryIfPresent(twin);
            }
            allDiffs.Finish();
            allDiffsFile.Commit();
        }
        DeleteDirectoryTreeGuarded(cacheDirectory, "tempDiffCache");
    } catch (const CreateFileSetError&) {
        throw;
    } catch (const std::exception& error) {
        throw CreateFileSetError(std::string("CreateFileSetError: ") + error.what());
    } catch (...) {
        throw CreateFileSetError("CreateFileSetAndDiffs encountered an exception of unknown type.\n");
    }
}
