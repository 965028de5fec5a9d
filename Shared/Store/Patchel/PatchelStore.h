#pragma once
// Every current Patchel, task, baseline, analysis and computer group of the
// database a session reads, the per-Patchel visibility settings, and the
// verified files of each subscribed external site. Two kinds of content are
// kept apart: the external sites' Patchels, reloaded whole by the refresh
// task and swapped in; and the action site's Patchels, changed one object at
// a time from the action-site store's notifications. Changes happen on the
// session's background thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Database/Objects/DatabaseObject.h"
#include "Sharewell/Files/FileLocation.h"
#include "Store/Patchel/PatchelIDs.h"
#include "Store/Patchel/VNTPatchel.h"
#include "Store/Site/VNTSiteStore.h"
#include "Store/Task/SignalTasks.h"
#include "Store/Task/Tasks.h"
#include "Store/Wizard/WizardStore.h"

using PatchelMap = std::unordered_map<VNTPatchelID, VNTPatchel, VNTPatchelIDHash>;
using VisibilityMap = std::unordered_map<VNTPatchelID, std::uint8_t, VNTPatchelIDHash>;

// One visibility setting read from the database: shown or hidden.
struct PatchelVisibilityChange {
    VNTPatchelID Patchel;
    bool IsVisible = true;
};
using VisibilityChanges = std::vector<PatchelVisibilityChange>;

class PatchelStore {
public:
    // The default visibility and the default-hidden sites are the session's,
    // read whenever a test needs them.
    PatchelStore(VNTSiteStore& sites, const std::uint8_t& defaultVisibility, const std::set<SiteID>& defaultHiddenSites,
                 const FileLocation& schemaFolder, const FileLocation& dataDirectory,
                 const RetrievedPropertyIndex& propertyIndex);
    PatchelStore(const PatchelStore&) = delete;
    PatchelStore& operator=(const PatchelStore&) = delete;

    bool HasPatchel(const VNTPatchelID& id) const;
    // The external site's record first, else the action site's;
    // NoSuchVNTPatchelID when neither holds it.
    const VNTPatchel& GetPatchel(const VNTPatchelID& id) const;
    const VNTPatchelIDSet& GetAllIDs() const { return allIDs_; }
    VNTPatchelIDSet GetAnalysisIDs() const { return IDsOfKind(PatchelKind::Analysis); }
    VNTPatchelIDSet GetComputerGroupIDs() const { return IDsOfKind(PatchelKind::ComputerGroup); }

    // The explicit global setting, else shown for the action and operator
    // sites, else hidden for a default-hidden site, else the default.
    bool IsVisible(const VNTPatchelID& id) const;
    // Also not hidden by the session's user.
    bool IsVisibleToUser(const VNTPatchelID& id) const;

    // The refresh of the external sites' content (PatchelRefresh.h).
    std::unique_ptr<DatabaseBackgroundTask> CreateRefreshTask(DatabaseConnection& connection);
    // The refresh of the visibility settings (PatchelRefresh.h); the
    // settings are read incrementally and kept between cycles.
    std::unique_ptr<DatabaseBackgroundTask> CreateVisibilityRefreshTask(DatabaseConnection& connection,
                                                                        const std::string& userName);

    void ProcessRefreshPatchels(PatchelMap& patchels, const SiteMap& sites);
    void ProcessVisibilityRefresh(const VisibilityChanges& global, std::uint64_t globalSequence,
                                  const VisibilityChanges& user, std::uint64_t userSequence);
    // Slots: the site store's sites-changed signal, and the action-site
    // store's changed objects.
    void SitesChanged();
    void ProcessActionSiteChanged(const DatabaseObjectMap& changed);
    // Loads the wizards of every external site (once, at the session's start).
    void LoadSiteWizards();
    void SendChangedSignal();

    // The files of a site as the refresh wrote them (directory "name__n") are
    // checked against the site's signed file list and copied into the site's
    // own directory ("name"). Throws ExceptionPL naming what failed.
    void VerifySiteFiles(const VNTSite& site);

    StoreSignal& GetChangedSignal() { return changed_; }
    WizardStore& GetWizardStore() { return wizards_; }
    const WizardStore& GetWizardStore() const { return wizards_; }
    const FileLocation& GetSitesDirectory() const { return sitesDirectory_; }
    bool HasRefreshedOnce() const { return refreshedOnce_ != 0; }
    std::uint64_t GetGlobalVisibilitySequence() const { return globalSequence_; }
    std::uint64_t GetUserVisibilitySequence() const { return userSequence_; }
    const std::string& GetVisibilityUserName() const { return visibilityUser_; }
    VNTSiteStore& GetSiteStore() { return sites_; }

    std::uint64_t EstimateHeapSize() const;

private:
    VNTPatchelIDSet IDsOfKind(PatchelKind kind) const;
    void RebuildAllIDs();

    VNTSiteStore& sites_;
    const std::uint8_t& defaultVisibility_;
    const std::set<SiteID>& defaultHiddenSites_;
    std::uint8_t refreshedOnce_ = 0;
    PatchelMap external_;
    PatchelMap actionSite_;
    VNTPatchelIDSet allIDs_;
    WizardStore wizards_;
    FileLocation sitesDirectory_;
    const RetrievedPropertyIndex& propertyIndex_;
    VisibilityMap globalVisibility_;
    VisibilityMap userHidden_;
    std::uint64_t globalSequence_ = 0;
    std::uint64_t userSequence_ = 0;
    std::string visibilityUser_;
    StoreSignal changed_;
    std::set<SiteID> knownSites_;
};
