// The action-site epoch: the point in time at which the deployment's action
// site was last started afresh. A gathered action site with a new epoch
// makes every merged and distributed-server site the server holds belong to
// the old deployment: they leave the gather state, the site map and the disk,
// and only the master action site stays.

#include <vector>

#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/Gather/GatherState.h"
#include "RootServer/Gather/SiteURLForms.h"
#include "RootServer/Gather/VersionDirectories.h"
#include "RootServer/SiteFileUtilities/SiteFileUtilities.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Time/TimeText.h"

namespace {

bool StartsIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(ConstData(text.data(), prefix.size()), ConstData(prefix));
}

bool BelongsToOldEpoch(const std::string& url) {
    try {
        return IsHASiteURL(url) || IsMergedSiteURL(url);
    } catch (...) {
        return false;
    }
}

}  // namespace

bool GatherState::IsMasterActionSite(std::uint32_t siteID) { return IsMasterActionSiteURL(siteIdMap_->GetURL(siteID)); }

void GatherState::SetActionSiteEpoch(std::uint32_t siteID, const ZonedTime& epoch) {
    Lock hold(*this);
    if (actionSiteEpoch_ == ZonedTime()) {
        GatherLogVerbose("Initializing ActionSite Epoch to '" + FormatZonedTime(epoch) + "'.");
        actionSiteEpoch_ = epoch;
        Save();
    }
    if (actionSiteEpoch_.Equals(epoch)) return;
    if (!IsMasterActionSite(siteID)) throw InvalidActionSiteEpoch();
    GatherLogVerbose("Resetting ActionSite Epoch (was '" + FormatZonedTime(actionSiteEpoch_) + ", now '" +
                     FormatZonedTime(epoch) + "').  All action sites and custom sites will be removed!");
    const FileLocation keep(GetSiteState(siteID).committedLocation);

    // What goes, decided before anything is touched: a directory whose name
    // does not read as a site's passes over instead of ending the reset
    // half-way.
    std::vector<FileLocation> doomed;
    for (DirectoryIterator entry(contentLocation_, "*"); entry.IsValid(); entry.Next()) {
        if (!entry->IsDirectory()) continue;
        const std::string name = entry->GetName();
        if (name.size() > 18 && StartsIgnoringCase(name, kVersionDirectoryPrefix)) {
            const std::size_t end = name.find('_', 17);
            const std::string digits = name.substr(17, end == std::string::npos ? std::string::npos : end - 17);
            const std::uint32_t id = ParseUInt32NumeralWithDefault(ConstData(digits), 0);
            if (id == 0) continue;
            std::string url;
            try {
                url = siteIdMap_->GetURL(id);
            } catch (const NoSuchGatherSiteID&) {
                continue;
            }
            if (BelongsToOldEpoch(url) && FileLocation(entry->GetLocation().GetSystemPath()) != keep)
                doomed.push_back(entry->GetLocation());
        } else if (name.size() > 13 && StartsIgnoringCase(name, "manydirlists_")) {
            doomed.push_back(entry->GetLocation());
        }
    }

    std::map<std::uint32_t, SiteState> kept;
    for (auto& [id, state] : sites_) {
        if (id == siteID) {
            kept.emplace(id, std::move(state));
            continue;
        }
        std::string url;
        try {
            url = siteIdMap_->GetURL(id);
        } catch (const NoSuchGatherSiteID&) {
            continue;
        }
        if (BelongsToOldEpoch(url)) {
            siteIdMap_->RemoveKey(url);
            continue;
        }
        kept.emplace(id, std::move(state));
    }
    sites_ = std::move(kept);
    actionSiteEpoch_ = epoch;
    SaveNow();  // on the disk before the folders go

    // The state no longer names these folders; a folder that cannot be
    // deleted is only left behind.
    doomed.push_back(GetGatherCacheDirectory(contentLocation_));
    for (const FileLocation& folder : doomed) {
        try {
            DeleteDirectoryTree(folder);
        } catch (...) {
            GatherLogCurrentException("Unable to remove " + folder.GetSystemPath() + " of the old action-site epoch.");
        }
    }
}
