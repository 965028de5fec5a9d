/*
 * Turns database rows into verified sites and signals what changed. A refresh sets visibility and
 * supporting certificates first, then loads the action site's masthead, against which subscription
 * actions are checked, and merges the rows. Rows enter the index before verification, while a site
 * that fails verification is left out of the store and leaves an error text. Lookups by URL go
 * through the index, so they can find sites the store itself does not hold.
 */
#include "Store/Site/VNTSiteStore.h"

#include "Database/Objects/SiteNames.h"
#include "Database/Propagation/SiteURLInfo.h"
#include "Database/Propagation/SubscriptionVerification.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Log/PerformanceScope.h"

namespace {

// Loads a masthead text through a temporary file, which goes when this
// returns.
void LoadMastheadText(MastheadItem& item, const std::string& text, unsigned options) {
    TemporaryFile file;
    WriteBytesToFile(text, file.GetLocation());
    item.Load(file.GetLocation(), options);
}

// Walks both maps and their name sets in step. The size checks come first, so the right-hand
// iterators cannot run past their end.
bool SameReaders(const SiteReaders& a, const SiteReaders& b) {
    if (a.size() != b.size()) return false;
    for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
        if (left->first != right->first || left->second.size() != right->second.size()) return false;
        for (auto x = left->second.begin(), y = right->second.begin(); x != left->second.end(); ++x, ++y)
            if (!EqualsIgnoringCase(*x, *y)) return false;
    }
    return true;
}

}  // namespace

bool VNTSite::IsActionSite() const { return EqualsIgnoringCase(Name, kActionSiteName); }

std::string VNTSite::GetDatabaseSiteName() const {
    // Instance 2 of "Updates" becomes "Updates__2".
    return IsActionSite() ? Name : FormatDecoratedSiteName(Name, NameInstance);
}

bool VNTSite::SameForChangeTest(const VNTSite& other) const {
    return NameInstance == other.NameInstance && EqualsIgnoringCase(Name, other.Name) &&
           SubscriptionGroup == other.SubscriptionGroup;
}

// ---- SiteIndex ----

void SiteIndex::AddSites(const SiteRecordMap& rows) {
    for (const auto& [id, row] : rows) {
        byID_[id] = {row.UndecoratedName, row.SiteURL};
        // Where rows share a name, URL or old ID, the one added last wins. A renamed site also
        // stays reachable under its earlier name.
        byName_[row.UndecoratedName] = id;
        byURL_[row.SiteURL] = id;
        byOldID_[row.OldSiteID] = id;
    }
}

const std::string& SiteIndex::GetSiteName(SiteID site) const {
    auto found = byID_.find(site);
    if (found == byID_.end()) throw NoSuchSiteID();
    return found->second.first;
}

SiteID SiteIndex::TranslateOldSiteID(SiteID oldSite) const {
    auto found = byOldID_.find(oldSite);
    if (found == byOldID_.end()) throw NoSuchSiteID();
    return found->second;
}

SiteID SiteIndex::GetSiteIDByName(const std::string& name) const {
    auto found = byName_.find(name);
    if (found == byName_.end()) throw NoSuchSiteID();
    return found->second;
}

bool SiteIndex::FindURL(ConstData url, SiteID& site) const {
    std::string lookup;
    try {
        // The parsed URL works on a view of these characters, so they are held in a named string
        // that lives as long as it does.
        const std::string text = url.ToString();
        SiteURLInfo info{ConstData(text)};
        if (info.GetSiteName().empty()) return false;
        // Custom and operator sites have no lookup entry of their own here, so their URL is mapped
        // to the master action site's before the search.
        lookup = (info.IsCustomSite() || info.IsOperatorSite()) ? info.GetMasterActionSiteURL() : text;
    } catch (const std::exception&) {
        return false;  // no URL at all
    }
    auto found = byURL_.find(lookup);
    if (found == byURL_.end()) return false;
    site = found->second;
    return true;
}

bool SiteIndex::HasSiteForURL(ConstData url) const {
    SiteID site = 0;
    return FindURL(url, site);
}

SiteID SiteIndex::GetSiteIDForURL(ConstData url) const {
    SiteID site = 0;
    if (!FindURL(url, site)) throw NoSuchSiteID();
    return site;
}

// ---- VNTSiteStore ----

VNTSiteStore::VNTSiteStore(ActionSiteMastheadItem& actionSiteMasthead, SiteIndex& index)
    : actionSiteMasthead_(actionSiteMasthead), index_(index) {}

const VNTSite& VNTSiteStore::GetSite(SiteID site) const {
    auto found = sites_.find(site);
    if (found == sites_.end()) throw NoSuchSite();
    return found->second;
}

SiteID VNTSiteStore::FindSiteIDByName(const std::string& name) const {
    // Names can repeat across instances; the map is ordered by unsigned ID, so the lowest matching
    // ID is returned.
    for (const auto& [id, site] : sites_)
        if (EqualsIgnoringCase(site.Name, name)) return id;
    throw NoSuchSite();
}

std::string VNTSiteStore::GetGatherURLLastSegment(SiteID site) const {
    const VNTSite& record = GetSite(site);
    return SiteURLInfo(ConstData(record.GatherURL)).GetSiteName().ToString();
}

const std::set<std::string>& VNTSiteStore::GetUsersWithVisibility(SiteID site) const {
    // A static set lets the method return a reference for a site without readers; a local one
    // would be gone on return.
    static const std::set<std::string> empty;
    auto found = readers_.find(site);
    return found == readers_.end() ? empty : found->second;
}

std::uint32_t VNTSiteStore::GetActionSiteID() const { return actionSiteMasthead_.GetUniqueSiteID(); }

bool VNTSiteStore::SetSiteVisibility(std::set<SiteID> visibleToAll, SiteReaders readers) {
    // Reader names are compared ignoring case, so a change from "Jane" to "jane" alone keeps the
    // old sets and sends no signal.
    if (visibleToAll == visibleToAll_ && SameReaders(readers, readers_)) return false;
    visibleToAll_ = std::move(visibleToAll);
    readers_ = std::move(readers);
    // The signal comes after both members are replaced, so a slot reading the store sees the new
    // visibility.
    visibilityChanged_();
    return true;
}

void VNTSiteStore::SetSupportingCertificates(CertificateStoreCollection certificates) {
    certificates_ = std::move(certificates);
}

bool VNTSiteStore::ProcessRefreshComplete(const SiteRecordMap& rows, const std::string& actionSiteMasthead) {
    PerformanceScope scope("VNTSiteStore::ProcessRefreshComplete");
    LoadMastheadText(actionSiteMasthead_, actionSiteMasthead, 6);
    // MergeSites writes new errors into the member, so a copy from before is needed to notice a
    // site whose error text changed.
    const std::map<SiteID, std::string> errors = errors_;
    MergeSites(rows);
    // The first completed merge counts as a change even with no rows. This result is separate from
    // the sites signal: a new error text alone makes it true, while the signal depends on the
    // merged map.
    const bool changed = !merged_ || rows != lastRows_ || actionSiteMasthead != lastMasthead_ || errors != errors_;
    merged_ = true;
    if (changed) {
        lastRows_ = rows;
        lastMasthead_ = actionSiteMasthead;
    }
    return changed;
}

void VNTSiteStore::MergeSites(const SiteRecordMap& rows) {
    index_.AddSites(rows);
    SiteMap merged;
    for (const auto& [id, row] : rows) {
        VNTSite site;
        if (!row.SubscriptionGroup.empty()) site.SubscriptionGroup = SearchFilter::FromXML(row.SubscriptionGroup);
        site.ID = id;
        site.Name = row.UndecoratedName;
        site.NameInstance = row.NameSuffix;
        site.GatherURL = row.SiteURL;
        site.Masthead = row.Masthead;
        site.SubscribeSMIME = row.SubscribeSMIME;
        site.UnsubscribeSMIME = row.UnsubscribeSMIME;
        try {
            VerifySite(site);
        } catch (...) {
            SetSiteError(id, DescribeCurrentException());
            // A failed site is skipped, not fatal to the rest. If it was in the store before, it
            // is absent from the merged map and so drops out at the swap.
            continue;
        }
        if (!site.IsActionSite()) {
            // Progress is reported for instance 0 or when the content is ahead: instance 2 with
            // content suffix 3 reports, 3 with 3 does not.
            if (site.NameInstance == 0 || site.NameInstance < row.ContentNameSuffix)
                gatherProgress_(site, GatherProgress{row.PatchelCount});
            auto stored = sites_.find(id);
            // The stored map still holds the previous refresh's sites here, which is why the swap
            // waits until after the loop. A site new to the store signals unless its instance is
            // 0.
            const bool instanceChanged =
                stored != sites_.end() ? stored->second.NameInstance != site.NameInstance : site.NameInstance != 0;
            if (instanceChanged) siteInstanceChanged_(site);
        }
        // The site is moved from here, so the signals above, which pass it by reference, must come
        // first.
        merged.emplace(id, std::move(site));
    }
    // Differing sizes settle the question at once and skip the loop; with equal sizes both
    // iterators reach the end together.
    bool changed = merged.size() != sites_.size();
    for (auto a = merged.begin(), b = sites_.begin(); !changed && a != merged.end(); ++a, ++b)
        changed = a->first != b->first || !a->second.SameForChangeTest(b->second);
    if (!changed) return;
    sites_.swap(merged);
    // Slots run after the swap and therefore read the new sites from the store.
    sitesChanged_();
}

// Checks the masthead first, because the subscription actions are verified against it. Each stage
// puts its own prefix before the underlying error, so the stored text tells which one failed.
void VNTSiteStore::VerifySite(const VNTSite& site) {
    MastheadItem masthead;
    try {
        LoadMastheadText(masthead, site.Masthead, 7);
    } catch (...) {
        throw ExceptionPL("The site masthead could not be verified: " + DescribeCurrentException());
    }
    auto& supporting = certificates_[PropagationSite::MasterActionSite()];
    // The lookup above adds an empty entry when there is none; filling it with an empty stack
    // makes the dereference below valid and keeps the stack for the next site.
    if (!supporting) supporting = std::make_shared<AutoX509Stack>();
    try {
        // Empty actions are skipped, so a row carrying neither, like those TestDeployment builds,
        // is admitted on its masthead alone.
        if (!site.SubscribeSMIME.empty())
            VerifySubscriptionAction(site.SubscribeSMIME, masthead, actionSiteMasthead_, *supporting);
        if (!site.UnsubscribeSMIME.empty())
            VerifySubscriptionAction(site.UnsubscribeSMIME, masthead, actionSiteMasthead_, *supporting);
    } catch (...) {
        throw ExceptionPL("The site subscription action could not be verified: " + DescribeCurrentException());
    }
}
