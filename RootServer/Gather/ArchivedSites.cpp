// Sites handed to the server as archive files in the inbox ("archive_*"): a
// bundle of the site's files with a "Manifest" naming the site and version.
// The version is installed as the site's new committed version when it is
// newer than what the server holds, and only after the archive's signed
// listing verified under the site's masthead and every listed file matched
// its SHA-1: an archive is content like any gathered version.

#include "RootServer/FileSets/DirectoryFileSet.h"
#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/Gather/GatherState.h"
#include "RootServer/Gather/MastheadLookup.h"
#include "RootServer/Gather/SiteGatherJob.h"
#include "RootServer/ManyVersionFiles/ManyVersionFileSets.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileFlushes.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Pipeline/LineMaker.h"

namespace {

struct ManifestRecord {
    std::string siteURL;
    std::uint32_t version = 0;
    ManyVersion manyVersion;
    std::uint32_t number = 0;
};

// Takes the first three lines of the Manifest; later ones are ignored.
class ManifestReceiver : public LineReceiver {
public:
    explicit ManifestReceiver(ManifestRecord& record) : record_(record) {}

    void ReceiveText(ConstData text) override { line_.append(text.begin, text.size()); }
    void EndOfLine(std::uint64_t, std::uint64_t) override { EndLine(); }
    void End(std::uint64_t) override {
        if (!line_.empty()) EndLine();
    }

private:
    void EndLine() {
        ++lineNumber_;
        if (lineNumber_ == 1) {
            record_.number = ParseUnsignedDecimal(ConstData(line_));
        } else if (lineNumber_ == 2) {
            const std::size_t comma = line_.find(',');
            record_.version = ParseUnsignedDecimal(ConstData(line_.substr(0, comma)));
            if (comma != std::string::npos) record_.manyVersion = ParseManyVersion(ConstData(line_.substr(comma + 1)));
        } else if (lineNumber_ == 3) {
            record_.siteURL = line_;
        }
        line_.clear();
    }

    ManifestRecord& record_;
    std::string line_;
    int lineNumber_ = 0;
};

ManifestRecord ReadManifest(const FileLocation& manifest) {
    ManifestRecord record;
    ManifestReceiver receiver(record);
    LineMaker lines(receiver);
    SendFileToReceiver(manifest, lines);
    return record;
}

// The archive's listing verified under the site's masthead, naming the
// Manifest's version, and every file it lists present with its SHA-1; the
// listing's client files.
STDFileList CheckArchiveContent(const FileLocation& unpacked, const ManifestRecord& record) {
    FileLocation listing = GetSingleDirListPath(unpacked, false);
    if (!FileItem().Find(listing)) {
        const FileLocation compressed = GetSingleDirListPath(unpacked, true);
        if (!FileItem().Find(compressed)) throw GatherError("The archive of " + record.siteURL + " holds no listing.");
        ExpandCompressedFile(compressed, listing);
    }
    MastheadItem masthead;
    try {
        masthead = FindMastheadForURL(record.siteURL);
    } catch (const NoMastheadMatchesURL&) {
        throw GatherError("Unable to find masthead for URL: " + record.siteURL);
    }
    STDFileList list(FileListEntries::AllFiles);
    VerifySiteListing(listing, record.siteURL, masthead, list);
    if (list.GetVersion() != record.version || list.GetManyVersion() != record.manyVersion)
        throw GatherError("The archive's listing of " + record.siteURL + " names another version than its Manifest.");
    for (const STDFileListEntry& entry : list.GetEntries()) {
        if (!entry.IsClientFile()) continue;
        const FileLocation file = FileLocation::FileLocationJoin(unpacked, VersionFileName(entry).c_str());
        const FileItem item = FileItem::FileItemAt(file);
        if (!item.IsFound() || (!entry.sha1.IsEmpty() && !ComputeFileHash(file, GetSHA1Digest()).Equals(entry.sha1)))
            throw GatheredInvalidContent("The archive of " + record.siteURL + " does not hold " + entry.name +
                                         " as its listing names it.");
    }
    return list;
}

// Places what the listing vouches for, and nothing else of the archive:
// its files, the listing in both forms and the full site agents fetch.
void PlaceArchiveContent(const FileLocation& unpacked, const STDFileList& list, const FileLocation& directory) {
    for (const STDFileListEntry& entry : list.GetEntries()) {
        if (!entry.IsClientFile()) continue;
        const std::string name = VersionFileName(entry);
        CopyFileReplacing(FileLocation::FileLocationJoin(unpacked, name.c_str()),
                          FileLocation::FileLocationJoin(directory, name.c_str()));
    }
    const FileLocation listing = GetSingleDirListPath(directory, false);
    CopyFileReplacing(GetSingleDirListPath(unpacked, false), listing);
    const FileLocation compressed = GetSingleDirListPath(unpacked, true);
    if (FileItem().Find(compressed)) {
        CopyFileReplacing(compressed, GetSingleDirListPath(directory, true));
    } else {
        CompressedFileWriter writer{GetSingleDirListPath(directory, true)};
        SendFileToReceiver(listing, writer);
        writer.Close();
    }
    WriteFullSiteOfDirectory(directory);
    // Its files reach the disk, and the directory's name, before the state
    // names it.
    FlushFolderTree(directory);
    FlushFolderEntries(directory.GetDirectory());
}

}  // namespace

void UnpackArchivedSite(GatherState& state, const FileLocation& archive) {
    {
        TemporaryDirectory unpacked;
        UnpackBundle(archive, unpacked.GetLocation());
        const ManifestRecord record = ReadManifest(FileLocation::FileLocationJoin(unpacked.GetLocation(), "Manifest"));
        const std::uint32_t id = state.GetSiteIdMap().GetOrCreateID(record.siteURL);
        if (id == 0) throw UnableToGenerateSiteID();
        std::uint32_t current = 0;
        try {
            current = state.GetCurrentVersionOfSite(record.siteURL, true);
        } catch (const NoSiteIDMatchesURL&) {
            current = 0;
        }
        if (current < record.version) {
            const STDFileList list = CheckArchiveContent(unpacked.GetLocation(), record);
            const FileLocation directory = VersionDirectoryPath(state.GetContentLocation(), id, record.version);
            state.ReserveSiteForArchiveLoad(id);
            GatherCommitGuard guard(state, id);
            EnsureDirectoryExists(directory);
            PlaceArchiveContent(unpacked.GetLocation(), list, directory);
            PruneSiteArchives(state.GetContentLocation(), id, record.version, GetNumVersionsToServe());
            state.SuccessfulSiteGather(id, "Successfully unpacked archived site.", record.version, record.manyVersion,
                                       false, guard.requestedVersion, directory.GetSystemPath());
            guard.committed = true;
            SetSiteLoaderTrigger();
        }
    }
    DeleteFileOrDirectoryIfPresent(archive);
}
