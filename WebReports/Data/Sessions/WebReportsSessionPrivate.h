#pragma once
// Everything a database session knows about one enterprise database: the
// stores of content and results, the worker that refreshes them on a
// connection of its own, the retrieved-property name maps and the wiring
// that lets one store tell the others when it changes. Members are built in
// the order they are declared and destroyed in reverse, so every store goes
// before the stores it was given.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Files/FileLocation.h"
#include "Store/Action/ActionStore.h"
#include "Store/ActionResult/ActionResultStore.h"
#include "Store/Analysis/AnalysisStore.h"
#include "Store/Computer/CommentStore.h"
#include "Store/Computer/ComputerStore.h"
#include "Store/Computer/HistoricalStores.h"
#include "Store/Computer/UnmanagedAssetStore.h"
#include "Store/Patchel/ComputerGroupStore.h"
#include "Store/Patchel/PatchelStore.h"
#include "Store/Property/PropertyResultCache.h"
#include "Store/Property/RetrievedPropertyResultStore.h"
#include "Store/Property/RetrievedPropertyStore.h"
#include "Store/Property/StatisticalBinStore.h"
#include "Store/Site/ActionSiteStore.h"
#include "Store/Site/CustomSiteStore.h"
#include "Store/Site/DashboardDataStore.h"
#include "Store/Site/UserStore.h"
#include "Store/Site/VNTSiteStore.h"
#include "Store/Site/WebReportStore.h"
#include "Store/Task/ThreadedTaskManager.h"
#include "WebReports/Data/Context/SessionsSnapshot.h"
#include "WebReports/Data/Sessions/PatchelResultTimeStore.h"
#include "WebReports/Data/Sessions/UserSpecificStore.h"

// The result-time store as the computer-group store reads it.
class ResultTimeMembers : public RelevantComputers {
public:
    explicit ResultTimeMembers(const PatchelResultTimeStore& store) : store_(store) {}
    const ComputerGroupMembership* GetRelevantComputers(const VNTPatchelID& patchel) const override {
        return &store_.GetRelevantComputers(patchel);
    }

private:
    const PatchelResultTimeStore& store_;
};

class WebReportsSessionPrivate {
public:
    // `connection` is the global state's entry for the database (shared with
    // it); the task connection is opened here with the same settings.
    WebReportsSessionPrivate(std::shared_ptr<DatabaseConnection> connection, std::string databaseName,
                             std::int32_t databaseNumber, const FileLocation& referenceFolder,
                             const FileLocation& dataFolder, const FileLocation& privateDataFolder);
    ~WebReportsSessionPrivate();
    WebReportsSessionPrivate(const WebReportsSessionPrivate&) = delete;
    WebReportsSessionPrivate& operator=(const WebReportsSessionPrivate&) = delete;

    // Slot of the retrieved-property store's change signal: rebuilds both
    // name maps whole (analysis properties are left out).
    void CreateRetrievedPropertyMaps();
    // The ID of a property name (compared without regard to case), or an
    // all-zero ID.
    RetrievedPropertyID FindRetrievedPropertyID(const std::string& name) const;
    // An estimate of the bytes of the name maps and the texts kept here.
    std::uint32_t EstimateMemoryUsage() const;
    // The sixteen readiness flags while the database is still loading: each
    // set from its store's first completed refresh (2, 7, 10 and 12 stay
    // clear). True when every one of those is set.
    bool GetStoreReadiness(StoreLoadFlags& flags) const;

    std::shared_ptr<DatabaseConnection> connection;
    std::unique_ptr<DatabaseConnection> taskConnection;
    std::string databaseName;
    std::int32_t databaseNumber;
    std::string databaseVersion;
    FileLocation dataFolder;

    // The session's visibility defaults, read by the Patchel store.
    std::uint8_t patchelsVisibleByDefault = 1;
    std::set<SiteID> hiddenByDefaultSites;
    std::map<std::string, std::string> adminFields;  // the "Z:" fields, prefix removed
    std::uint32_t refreshCounter = 0;

    ActionSiteMastheadItem masthead;
    SiteIndex siteIndex;
    RetrievedPropertyIndex propertyIndex;
    ThreadedTaskManager tasks;
    VNTSiteStore siteStore;
    ActionSiteStore actionSiteStore;
    CommentStore commentStore;
    UserStore userStore;
    PatchelStore patchelStore;
    RetrievedPropertyStore propertyStore;
    PropertyResultMasterCache propertyResultCache;
    ComputerStore computerStore;
    std::unique_ptr<RetrievedPropertyResultStore> propertyResultStore;
    StoreSignal actionResultsChangedRelay;
    ActionStore actionStore;
    ActionResultStore actionResultStore;
    AnalysisStore analysisStore;
    HistoricalComputerStore historicalComputerStore;
    HistoricalPatchelStore historicalPatchelStore;
    UserStoreCache userSpecificStores;
    PatchelResultTimeStore resultTimeStore;
    ResultTimeMembers resultTimeMembers;
    UnmanagedAssetStore unmanagedAssetStore;
    ComputerGroupStore computerGroupStore;
    // Read on page threads through the main connection, whose use lock it
    // shares with the result store's loads at once.
    StatisticalBinStore statisticalBinStore;
    CustomSiteStore customSiteStore;
    WebReportStore webReportStore;
    DashboardDataStore dashboardDataStore;

private:
    mutable std::shared_mutex mapLock_;
    std::unordered_map<std::string, RetrievedPropertyID> nameMap_{100};
    std::unordered_map<RetrievedPropertyID, std::string> idMap_{100};
};
