#pragma once
// The content sites one enterprise database knows: their names, gather URLs,
// mastheads, subscription actions and subscription groups, which operators
// may see each site, and the certificates supporting the deployment's sites.
// Reloaded whole on every refresh; the completion verifies each site's
// masthead and subscription actions on the session's background thread
// before the site is let into the store, and keeps the error text of a site
// that fails. Changes happen on that thread only.

#include "Sharewell/Threads/Signal.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "Database/Objects/StoreIdentities.h"
#include "Database/Propagation/CertificateStoreCollection.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Database/Targeting/SearchFilter.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Store/Task/SignalTasks.h"
#include "Store/Task/Tasks.h"

VNT_DECLARE_EXCEPTION(NoSuchSite, DebuggableException);
VNT_DECLARE_EXCEPTION(NoSuchSiteID, DebuggableException);

// Site IDs ordered as unsigned numbers.
struct SiteIDLess {
    bool operator()(SiteID a, SiteID b) const { return static_cast<std::uint32_t>(a) < static_cast<std::uint32_t>(b); }
};

// One site of the database.
struct VNTSite {
    SiteID ID = 0;
    std::string Name;  // without its instance suffix
    std::uint32_t NameInstance = 0;
    std::string GatherURL;
    std::string Masthead;
    std::string SubscribeSMIME;
    std::string UnsubscribeSMIME;
    SearchFilter SubscriptionGroup;

    // The name equals "ActionSite" ignoring ASCII case.
    bool IsActionSite() const;
    // The name for the action site, else "%s__%u" of name and instance.
    std::string GetDatabaseSiteName() const;
    std::string GetDirectoryName() const { return GetDatabaseSiteName(); }
    // The store's change test: instance, name ignoring case, subscription
    // group.
    bool SameForChangeTest(const VNTSite& other) const;
};

using SiteMap = std::map<SiteID, VNTSite, SiteIDLess>;

struct GatherProgress {
    std::uint32_t LoadedPatchelCount = 0;
};

// Every site the refreshes have seen: entries are added or overwritten,
// never removed.
class SiteIndex {
public:
    void AddSites(const SiteRecordMap& rows);

    bool HasSiteID(SiteID site) const { return byID_.count(site) != 0; }
    // NoSuchSiteID when absent.
    const std::string& GetSiteName(SiteID site) const;
    bool HasOldSiteID(SiteID oldSite) const { return byOldID_.count(oldSite) != 0; }
    SiteID TranslateOldSiteID(SiteID oldSite) const;
    bool HasSiteName(const std::string& name) const { return byName_.count(name) != 0; }
    SiteID GetSiteIDByName(const std::string& name) const;
    // A gather URL; custom-site and operator-site URLs are found under the
    // action site's URL (the same URL ending in "actionsite").
    bool HasSiteForURL(ConstData url) const;
    SiteID GetSiteIDForURL(ConstData url) const;

private:
    bool FindURL(ConstData url, SiteID& site) const;

    std::map<SiteID, std::pair<std::string, std::string>> byID_;
    std::map<std::string, SiteID> byName_;
    std::map<std::string, SiteID> byURL_;
    std::map<SiteID, SiteID> byOldID_;
};

using SiteReaders = std::map<SiteID, std::set<std::string>>;

class VNTSiteStore {
public:
    using GatherProgressSignal = Signal<void(const VNTSite&, const GatherProgress&)>;
    using SiteInstanceChangedSignal = Signal<void(const VNTSite&)>;

    VNTSiteStore(ActionSiteMastheadItem& actionSiteMasthead, SiteIndex& index);
    VNTSiteStore(const VNTSiteStore&) = delete;
    VNTSiteStore& operator=(const VNTSiteStore&) = delete;

    // A refresh task over the connection (SiteRefresh.h).
    std::unique_ptr<DatabaseBackgroundTask> CreateRefreshTask(DatabaseConnection& connection);

    const SiteMap& GetSiteMap() const { return sites_; }
    bool HasSite(SiteID site) const { return sites_.count(site) != 0; }
    // NoSuchSite when absent.
    const VNTSite& GetSite(SiteID site) const;
    SiteID FindSiteIDByName(const std::string& name) const;
    // The last path segment of the site's gather URL; NoSuchSite when absent.
    std::string GetGatherURLLastSegment(SiteID site) const;
    const std::set<std::string>& GetUsersWithVisibility(SiteID site) const;
    const std::set<SiteID>& GetSitesVisibleToAll() const { return visibleToAll_; }
    const SiteReaders& GetSiteReaders() const { return readers_; }
    std::uint32_t GetActionSiteID() const;
    const CertificateStoreCollection& GetSupportingCertificates() const { return certificates_; }

    // The error texts the reports show: verification errors of this store
    // and the content errors the Patchel store finds.
    void SetSiteError(SiteID site, const std::string& text) { errors_[site] = text; }
    void ClearSiteError(SiteID site) { errors_.erase(site); }
    const std::map<SiteID, std::string>& GetSiteErrors() const { return errors_; }

    // Through the site index: a site with that gather URL.
    bool HasSiteWithURL(ConstData url) const { return index_.HasSiteForURL(url); }
    SiteID GetSiteIDWithURL(ConstData url) const { return index_.GetSiteIDForURL(url); }

    // Called by the refresh's completion, in this order.
    // Whether the visibility changed.
    bool SetSiteVisibility(std::set<SiteID> visibleToAll, SiteReaders readers);
    void SetSupportingCertificates(CertificateStoreCollection certificates);
    // Loads the action site's masthead, then merges the sites; a masthead
    // that does not load propagates and the sites stay as they were.
    // Whether the rows, the masthead or a site's error differ from the last
    // refresh's.
    bool ProcessRefreshComplete(const SiteRecordMap& rows, const std::string& actionSiteMasthead);

    StoreSignal& GetSitesChangedSignal() { return sitesChanged_; }
    StoreSignal& GetVisibilityChangedSignal() { return visibilityChanged_; }
    GatherProgressSignal& GetGatherProgressSignal() { return gatherProgress_; }
    SiteInstanceChangedSignal& GetSiteInstanceChangedSignal() { return siteInstanceChanged_; }

private:
    void MergeSites(const SiteRecordMap& rows);
    void VerifySite(const VNTSite& site);

    ActionSiteMastheadItem& actionSiteMasthead_;
    SiteIndex& index_;
    SiteMap sites_;
    CertificateStoreCollection certificates_;
    StoreSignal sitesChanged_;
    StoreSignal visibilityChanged_;
    GatherProgressSignal gatherProgress_;
    SiteInstanceChangedSignal siteInstanceChanged_;
    std::map<SiteID, std::string> errors_;
    std::set<SiteID> visibleToAll_;
    SiteReaders readers_;
    bool merged_ = false;
    SiteRecordMap lastRows_;
    std::string lastMasthead_;
};
