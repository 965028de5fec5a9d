/*
 * Finds the masthead for a site URL by trying the process-wide collection first and then masthead
 * files on disk. The URL is reduced to a master action site key, and Search loads candidate files
 * through AddGatherMastheadFile, asking the collection for the key after each. Loaded files stay
 * in the collection, so later lookups can succeed without touching the disk.
 */
#include "RootServer/Gather/MastheadLookup.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/Gather/SiteURLForms.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Trust/MastheadCollection.h"

namespace {

std::optional<MastheadItem> FindInCollection(const std::string& key) {
    MastheadCollection& collection = GetGlobalMastheadCollection();
    if (!collection.ContainsGatherURL(ConstData(key))) return std::nullopt;
    return collection.FindByGatherURL(ConstData(key));
}

// One bad file must not end the search, so every failure is swallowed and the next candidate gets
// its turn.
void LoadQuietly(const FileLocation& location) {
    try {
        AddGatherMastheadFile(location);
    } catch (...) {
        // A file that is no usable masthead is passed over.
    }
}

// Loads the matching files of a folder one by one, looking for the key
// after each.
std::optional<MastheadItem> LoadFromFolder(const FileLocation& folder, const char* pattern, const std::string& key) {
    // The listing is completed before any file is loaded.
    std::vector<FileLocation> files;
    for (DirectoryIterator entry(folder, pattern); entry.IsValid(); entry.Next()) {
        if (entry->IsFile()) files.push_back(entry->GetLocation());
    }
    for (const FileLocation& file : files) {
        LoadQuietly(file);
        // Stops at the first match; the folder's remaining files are not loaded.
        if (auto found = FindInCollection(key)) return found;
    }
    return std::nullopt;
}

std::optional<MastheadItem> Search(const std::string& key) {
    if (auto found = FindInCollection(key)) return found;
    // An unset and an empty variable are both skipped.
    if (const char* path = std::getenv("VNTClientActionMastheadPath"); path != nullptr && *path != '\0') {
        if (FileItem().Find(FileLocation(path))) {
            LoadQuietly(FileLocation(path));
            if (auto found = FindInCollection(key)) return found;
        }
    }
    const FileLocation actionSiteFolder = GetClientActionSiteFolder();
    if (auto found = LoadFromFolder(actionSiteFolder, "*.?pxm", key)) return found;
    const FileLocation global = FileLocation::FileLocationJoin(actionSiteFolder.GetDirectory(), "__Global");
    // This pattern is wider than the others: it also takes a name like "a.pxm", where "*.?pxm"
    // wants one character before "pxm".
    if (auto found = LoadFromFolder(global, "*.*pxm", key)) return found;
    const FileLocation loaderGather = FileLocation::FileLocationJoin(GetSiteLoaderDataDirectory(), "gather");
    if (auto found = LoadFromFolder(loaderGather, "*.?pxm", key)) return found;
    return LoadFromFolder(GetPropServerConfigDirectory(), "*.?pxm", key);
}

}  // namespace

MastheadItem AddGatherMastheadFile(const FileLocation& location) {
    MastheadItem masthead;
    masthead.Load(location, kGatherMastheadOptions);
    // Has to come before Add, so that a masthead failing the check never enters the shared
    // collection.
    CheckMastheadSignerNamesSite(masthead);
    GetGlobalMastheadCollection().Add(masthead);
    return masthead;
}

MastheadItem FindMastheadForURL(const std::string& url) {
    try {
        // The distributed-server form is turned into the real site URL first, because the master
        // action site key is derived from that.
        const std::string real = IsHASiteURL(url) ? MakeRealSiteURLFromHASiteURL(url) : url;
        const std::string key = GetMasterActionSiteURL(real);
        if (auto found = Search(key)) {
            // Checked again because the collection is shared process-wide, and an entry found
            // there need not have come through AddGatherMastheadFile.
            CheckMastheadSignerNamesSite(*found);
            return *found;
        }
    } catch (...) {
        GatherLogCurrentException("Unable to use the masthead for " + url);
    }
    // Reached both when nothing matched and after a logged failure, so callers see one exception
    // type for either.
    throw NoMastheadMatchesURL();
}
