#include "SiteLoader/Gather/SiteGather.h"

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Compressed/CompressedFileErrors.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "SiteLoader/Mirror/GatherMirrorClient.h"

namespace {

bool FileExists(const FileLocation& path) { return FileItem::FileItemAt(path).IsFound(); }

void DeleteQuietly(const FileLocation& path) {
    try {
        DeleteFileOrDirectoryIfPresent(path);
    } catch (const FileIOError&) {
        static LogRateLimit limit;
        LogIgnoredFailure(limit, "Could not delete " + path.GetSystemPath());
    }
}

// Deletes a file on the way out unless released.
class FileGuard {
public:
    explicit FileGuard(FileLocation path) : path_(std::move(path)) {}
    ~FileGuard() {
        if (!released_) DeleteQuietly(path_);
    }
    FileGuard(const FileGuard&) = delete;
    FileGuard& operator=(const FileGuard&) = delete;
    void Release() { released_ = true; }

private:
    FileLocation path_;
    bool released_ = false;
};

void LoadIfPresent(const FileLocation& path, std::uint32_t baseVersion, STDFileList& list,
                   const PKCS7SignaturePolicy* policy) {
    if (FileExists(path)) LoadFileList(path, baseVersion, list, policy);
}

// A list that came as a compressed file is stored expanded.
void ExpandIfCompressed(const FileLocation& downloaded, const FileLocation& folder) {
    const FileLocation expanded = UniqueFileNameIn(folder);
    FileGuard guard(expanded);
    try {
        ExpandCompressedFile(downloaded, expanded);
    } catch (const FileStartingBytesNotRecognized&) {
        return;
    }
    MoveFileReplacing(expanded, downloaded);
    guard.Release();
}

// Fetches a bundle into a file of the site folder and reads it.
template <typename Read>
void FetchBundle(GatherMirrorClient& client, const std::string& url, const SiteFolder& folder, Read read) {
    const FileLocation bundle = UniqueFileNameIn(folder.site);
    FileGuard guard(bundle);
    try {
        client.DownloadFile(url, bundle);
        read(bundle);
    } catch (const StopRequest&) {
        throw;
    } catch (...) {
        // The single files make up for a bundle that failed.
        LogStream("debug") << "Bundle " << url << " not used: " << DescribeCurrentException();
    }
}

}  // namespace

SiteFolder::SiteFolder(const FileLocation& gatherFolder, const std::string& siteName) : gather(gatherFolder) {
    if (!IsAcceptableSiteFileName(ConstData(siteName))) throw BadFileNameError();
    site = FileLocation::FileLocationJoin(gather, siteName.c_str());
    currentData = FileLocation::FileLocationJoin(site, "CurrentSiteData");
    tempData = FileLocation::FileLocationJoin(site, "TempSiteData");
    currentList = FileLocation::FileLocationJoin(site, "__currentFileList");
    tempList = FileLocation::FileLocationJoin(site, "__tempFileList");
}

void SiteFolder::Create() const {
    for (const FileLocation* folder : {&gather, &site, &currentData, &tempData}) CreateDirectoryOneLevel(*folder);
}

bool GatherNewVersion(GatherMirrorClient& client, const std::string& gatherURL, const PKCS7SignaturePolicy* policy,
                      const SiteFolder& folder, Interruptor& interruptor) {
    const WindowsFileLocator current(folder.currentData);
    const WindowsFileLocator temp(folder.tempData);
    STDFileList currentList(FileListEntries::AllFiles);
    LoadIfPresent(folder.currentList, 0, currentList, policy);
    STDFileList tempList(FileListEntries::AllFiles);
    LoadIfPresent(folder.tempList, currentList.GetVersion(), tempList, policy);

    const FileLocation downloaded = UniqueFileNameIn(folder.site);
    FileGuard guard(downloaded);
    client.DownloadFileList(gatherURL, downloaded);
    ExpandIfCompressed(downloaded, folder.site);
    STDFileList newList(FileListEntries::AllFiles);
    LoadFileList(downloaded, currentList.GetVersion(), newList, policy);
    if (newList.GetVersion() == currentList.GetVersion()) return false;

    // Files of an older attempt that this version does not want go; those of
    // an interrupted attempt at this version stay.
    if (newList.GetVersion() != tempList.GetVersion()) DeleteDroppedFiles(tempList, temp, newList, nullptr);
    MoveFileReplacing(downloaded, folder.tempList);
    guard.Release();

    const std::string diffURL = newList.GetDiffURL();
    if (!diffURL.empty()) {
        FetchBundle(client, diffURL, folder,
                    [&](const FileLocation& bundle) { ReadDiffBundle(bundle, currentList, current, newList, temp); });
    } else if (!newList.GetFullSiteURL().empty()) {
        const std::uint64_t cost = PerFileDownloadCost(currentList, current, newList, temp);
        if (FullSiteBundleIsCheaper(newList.GetFullSiteURLSize(), cost)) {
            FetchBundle(client, newList.GetFullSiteURL(), folder,
                        [&](const FileLocation& bundle) { ReadFullSiteBundle(bundle, newList, temp, interruptor); });
        }
    }

    for (const STDFileListEntry* entry : UnverifiedEntries(currentList, current, newList, temp)) {
        const FileLocation path = temp.Locate(ConstData(entry->name));
        DeleteFileOrDirectoryIfPresent(path);
        FileGuard partial(path);
        client.DownloadFile(entry->url, path);
        partial.Release();
        interruptor.Check();
    }
    if (!UnverifiedEntries(currentList, current, newList, temp).empty()) throw GatheredFilesNotVerified();
    return true;
}

std::uint32_t GatherSiteFiles(GatherMirrorClient& client, const MastheadItem& masthead,
                              const FileLocation& gatherFolder, Interruptor& interruptor) {
    const SiteFolder folder(gatherFolder, masthead.GetSiteName());
    folder.Create();
    const std::string& gatherURL = masthead.GetGatherURL();
    try {
        FileListSignaturePolicy policy;
        policy.TrustSignerChains(masthead.GetSignatureResult());
        if (GatherNewVersion(client, gatherURL, &policy, folder, interruptor)) {
            FileListChangeReceiver receiver;
            CommitGatheredFiles(folder.currentList, WindowsFileLocator(folder.currentData), folder.tempList,
                                WindowsFileLocator(folder.tempData), receiver);
        }
        DeleteQuietly(folder.tempData);
    } catch (const DownloadError& error) {
        LogStream("critical") << "URL: " << gatherURL << " -- Gather download failed. (" << error.GetCode() << ")";
    } catch (...) {
        LogStream("critical") << "URL: " << gatherURL
                              << " -- Unexpected exception during gather: " << DescribeCurrentException();
    }
    try {
        STDFileList held(FileListEntries::AllFiles);
        LoadFileList(folder.currentList, 0, held);
        return held.GetVersion();
    } catch (...) {
        return 0;
    }
}
