/*
 * Keeps the custom sites with their readers, writers and owners, and reports a change when a fresh
 * read differs from what is held. A refresh task reads three maps and posts them;
 * ProcessRefreshComplete compares them with the stored ones and, on a difference, swaps them in,
 * rebuilds the look-ups derived from them and notifies the listeners. Apart from refreshes, the
 * user store's signal prunes users it no longer has.
 */
#include "Store/Site/CustomSiteStore.h"

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Log/PerformanceScope.h"

namespace {

// Names are compared without regard to letter case, but the description exactly. If nothing but
// the case of a name changes, the refresh counts as unchanged and the old spelling stays in the
// store.
bool SameSite(const CustomSite& a, const CustomSite& b) {
    return a.CreationDate.Equals(b.CreationDate) && EqualsIgnoringCase(a.CreatorUserName, b.CreatorUserName) &&
           a.Description == b.Description && a.IsGloballyReadable == b.IsGloballyReadable &&
           EqualsIgnoringCase(a.Name.GetName(), b.Name.GetName());
}

bool SameName(const CustomSiteName& a, const CustomSiteName& b) { return EqualsIgnoringCase(a.GetName(), b.GetName()); }

bool SameUsers(const UserNameSet& a, const UserNameSet& b) {
    // The sizes must agree first, since the loop tests just the end of a. Comparing position by
    // position relies on both sets being sorted by the same rule.
    if (a.size() != b.size()) return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
        if (!EqualsIgnoringCase(*x, *y)) return false;
    return true;
}

// The grants are part of the comparison, so a user who gains or loses ownership on a single server
// makes the refresh a change.
bool SameEntry(const CustomSiteWriterEntry& a, const CustomSiteWriterEntry& b) {
    return SameName(a.Site, b.Site) && EqualsIgnoringCase(a.UserName, b.UserName) && a.Grants == b.Grants;
}

// Two ordered maps of the same size whose entries agree position by
// position.
template <typename Map, typename Same>
bool SameMaps(const Map& a, const Map& b, Same same) {
    if (a.size() != b.size()) return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
        if (!same(*x, *y)) return false;
    return true;
}

// The shared empty set lets a site without an entry be answered by reference. References into the
// map should not be kept across a refresh, which replaces its contents.
const UserNameSet& UsersOf(const CustomSiteUserMap& map, const CustomSiteName& site) {
    static const UserNameSet none;
    auto found = map.find(site);
    return found == map.end() ? none : found->second;
}

}  // namespace

// The user store is held by reference and must outlive this object.
CustomSiteStore::CustomSiteStore(UserStore& users, std::function<void()> contentChanged)
    : users_(users),
      contentChanged_(std::move(contentChanged)),
      usersConnection_(users.GetChangedSignal().connect([this] { RemoveDeletedUsers(); })) {}

const UserNameSet& CustomSiteStore::GetReaders(const CustomSiteName& site) const { return UsersOf(readers_, site); }
const UserNameSet& CustomSiteStore::GetWriters(const CustomSiteName& site) const { return UsersOf(writers_, site); }
const UserNameSet& CustomSiteStore::GetOwners(const CustomSiteName& site) const { return UsersOf(owners_, site); }

// The look-up is exact, including letter case. The pointer leads into the map and is good until
// the next refresh that changes something.
const CustomSiteName* CustomSiteStore::FindByDecoratedName(const std::string& decoratedName) const {
    auto found = decoratedNames_.find(decoratedName);
    return found == decoratedNames_.end() ? nullptr : &found->second;
}

// The arguments are swapped, not copied: after a change the caller's maps hold the old contents,
// and without one they are left as they were.
bool CustomSiteStore::ProcessRefreshComplete(CustomSiteMap& sites, CustomSiteReaderMap& readers,
                                             CustomSiteWriterMap& writers) {
    PerformanceScope scope("CustomSiteStore::ProcessRefreshComplete");
    // The full writer entries are compared, not writers_ and owners_, which are derived from them
    // below.
    const bool same =
        SameMaps(
            sites_, sites,
            [](const auto& a, const auto& b) { return SameName(a.first, b.first) && SameSite(a.second, b.second); }) &&
        SameMaps(
            readers_, readers,
            [](const auto& a, const auto& b) { return SameName(a.first, b.first) && SameUsers(a.second, b.second); }) &&
        SameMaps(writerEntries_, writers, [](const auto& a, const auto& b) {
            return SameName(a.first, b.first) && SameMaps(a.second, b.second, [](const auto& x, const auto& y) {
                       return EqualsIgnoringCase(x.first, y.first) && SameEntry(x.second, y.second);
                   });
        });
    if (same) return false;
    sites_.swap(sites);
    readers_.swap(readers);
    writerEntries_.swap(writers);
    writers_.clear();
    owners_.clear();
    for (const auto& [site, users] : writerEntries_) {
        for (const auto& [user, entry] : users) {
            // Ownership on one server is enough. With grants {0: owner, 1: not owner} the user
            // goes into owners_ and not into writers_, so GetWriters leaves owners out.
            bool owner = false;
            for (const auto& [server, grant] : entry.Grants) owner = owner || grant.IsOwner;
            (owner ? owners_ : writers_)[site].insert(user);
        }
    }
    decoratedNames_.clear();
    for (const auto& [name, site] : sites_) decoratedNames_.emplace(name.GetDecoratedName(), name);
    // Signalled after the derived maps are rebuilt, so a slot sees sites, users and decorated
    // names that belong together.
    changed_();
    // An empty function is allowed here; calling it untested would throw.
    if (contentChanged_) contentChanged_();
    return true;
}

// Fires no signal. A site whose last user goes keeps its entry with an empty set.
void CustomSiteStore::RemoveDeletedUsers() {
    auto prune = [this](UserNameSet& users) {
        std::erase_if(users, [this](const std::string& user) { return !users_.HasUser(user); });
    };
    for (CustomSiteUserMap* map : {&writers_, &owners_})
        for (auto& [site, users] : *map) prune(users);
    // The maps that refreshes compare against are pruned as well, so a later read that lacks the
    // same users is equal and causes no change.
    for (auto& [site, users] : readers_) prune(users);
    for (auto& [site, users] : writerEntries_)
        std::erase_if(users, [this](const auto& entry) { return !users_.HasUser(entry.first); });
}

std::unique_ptr<DatabaseBackgroundTask> CustomSiteStore::CreateRefreshTask(DatabaseConnection& connection) {
    return std::make_unique<CustomSiteStoreRefresh::Task>(connection, *this);
}

namespace CustomSiteStoreRefresh {

void Task::RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) {
    CustomSiteMap sites;
    CustomSiteReaderMap readers;
    CustomSiteWriterMap writers;
    FetchCustomSites(sites, connection);
    FetchCustomSiteReaders(readers, connection);
    FetchCustomSiteWriters(writers, connection);
    // An exception from any of the reads above leaves before this post, and the store then keeps
    // its earlier contents.
    receiver.Post(std::make_unique<Complete>(store_, std::move(sites), std::move(readers), std::move(writers)),
                  typeid(*this));
}

}  // namespace CustomSiteStoreRefresh
