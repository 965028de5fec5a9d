/*
 * Builds the stores of one database session over two connections and wires their change signals,
 * so that a change in one store reaches the stores that depend on it. Changes of sites go to
 * Patchels, of action sites to properties, Patchels and analyses, of computers to the result
 * stores, and of Patchels or result times to the computer groups. The property store's signal
 * rebuilds two name maps, which have a lock of their own. The destructor stops the task worker
 * before any store is destroyed.
 */
#include "WebReports/Data/Sessions/WebReportsSessionPrivate.h"

#include <filesystem>
#include <mutex>

#include "Database/Interface/DatabaseVersion.h"
#include "Store/Property/PropertyResultDatabase.h"
#include "Store/Property/ReservedProperties.h"

namespace {

// Folds only the letters A to Z and leaves other bytes alone, so the locale plays no part. Names
// are folded here both when the map is built and when it is searched; the two must stay alike or
// lookups miss.
std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The private data folder, with the property-result cache's folder
// "PropertyResults" inside it created when missing.
const FileLocation& WithPropertyResultFolder(const FileLocation& privateDataFolder) {
    // Missing parent folders are created too, and an existing folder is no error. A failure
    // throws, which ends the session's construction. Handing the argument back lets this run
    // inside the initializer list, before the cache is built.
    std::filesystem::create_directories(
        FileLocation::FileLocationJoin(privateDataFolder, "PropertyResults").GetSystemPath());
    return privateDataFolder;
}

}  // namespace

// The initializers run in the order the header declares the members, whatever the order written
// here. Moving a member there can make a store use another before it is built. The first
// initializer moves the connection pointer away, so the later ones read the member; it must not be
// null, as it is dereferenced at once.
WebReportsSessionPrivate::WebReportsSessionPrivate(std::shared_ptr<DatabaseConnection> mainConnection, std::string name,
                                                   std::int32_t number, const FileLocation& referenceFolder,
                                                   const FileLocation& sessionDataFolder,
                                                   const FileLocation& privateDataFolder)
    : connection(std::move(mainConnection)),
      taskConnection(CreateDatabaseConnection(*connection)),
      databaseName(std::move(name)),
      databaseNumber(number),
      databaseVersion(GetDatabaseVersion(connection->GetODBCHandle())),
      dataFolder(sessionDataFolder),
      siteStore(masthead, siteIndex),
      patchelStore(siteStore, patchelsVisibleByDefault, hiddenByDefaultSites, referenceFolder, sessionDataFolder,
                   propertyIndex),
      propertyStore(patchelStore),
      propertyResultCache(WithPropertyResultFolder(privateDataFolder), 0),
      propertyResultStore(std::make_unique<RetrievedPropertyResultStore>(RetrievedPropertyResultStoreContext{
          propertyStore, computerStore, tasks, *connection, *taskConnection, propertyResultCache,
          [](DatabaseConnection& source, std::uint32_t userID) { return MakePropertyResultDatabase(source, userID); },
          0, 20000})),
      actionStore([this] {
          // The callbacks hold this session and reach the site store only when called. The site
          // store is declared before the action store, so it is still there while the action store
          // is destroyed.
          ActionStoreContext context;
          context.sites.hasSiteWithURL = [this](ConstData url) { return siteStore.HasSiteWithURL(url); };
          context.sites.getSiteIDWithURL = [this](ConstData url) { return siteStore.GetSiteIDWithURL(url); };
          context.takeCertificates = [this](const CertificateStoreCollection& certificates) {
              siteStore.SetSupportingCertificates(certificates);
          };
          // The action store needs the result store's change signal, but the result store is built
          // later and itself takes the action store. The relay, declared before both, breaks that
          // circle; the last connection in this constructor fires it.
          context.resultsChanged = &actionResultsChangedRelay;
          return context;
      }()),
      actionResultStore(ActionResultStoreContext{
          &actionStore, [this] { return computerStore.IsLoaded(); },
          [this] { return propertyResultStore->IsReservedPropertyChanged(ReservedPropertyKey::ComputerName); },
          [this](ComputerID computer) -> std::optional<std::string> {
              // An absent, failed or empty name result and an unknown property all come back as no
              // name, so the result store has a single case to handle. Of several values the first
              // is taken.
              try {
                  const RetrievedPropertyResultPtr result =
                      propertyResultStore->GetReservedPropertyResult(ReservedPropertyKey::ComputerName, computer, 0);
                  if (!result || result->IsFailure() || result->GetValueCount() == 0) return std::nullopt;
                  return result->GetValue(0);
              } catch (const NoSuchRetrievedPropertyID&) {
                  return std::nullopt;
              }
          },
          [this](const std::string& user, ComputerID computer) {
              return propertyResultStore->IsAdministeredBy(user, computer);
          },
          &propertyResultStore->GetChangedSignal()}),
      analysisStore(siteIndex),
      resultTimeStore(computerStore),
      resultTimeMembers(resultTimeStore),
      computerGroupStore(patchelStore, resultTimeMembers, computerStore, masthead),
      statisticalBinStore(*propertyResultStore, *connection),
      customSiteStore(userStore, [this] { patchelStore.SendChangedSignal(); }) {
    taskConnection->SetConnectionTimeout(connection->GetConnectionTimeout());

    // Each store tells the ones that depend on it; slots on one signal run
    // in the order they are connected here.
    siteStore.GetSitesChangedSignal().connect([this] { patchelStore.SitesChanged(); });
    propertyResultStore->GetChangedSignal().connect([this] { userSpecificStores.InvalidateComputerCaches(); });
    actionSiteStore.GetChangedSignal().connect(
        [this](const DatabaseObjectMap& changed) { propertyStore.UpdateRetrievedPropertyMap(changed); });
    actionSiteStore.GetChangedSignal().connect(
        [this](const DatabaseObjectMap& changed) { patchelStore.ProcessActionSiteChanged(changed); });
    actionSiteStore.GetChangedSignal().connect(
        [this](const DatabaseObjectMap& changed) { analysisStore.UpdateAnalysisActivationMap(changed); });
    // The user caches are dropped last, so that whatever fills them again reads stores that
    // already know the added and deleted computers.
    computerStore.GetComputersChangedSignal().connect([this](const ComputerSet& added, const ComputerSet& deleted) {
        resultTimeStore.ComputersChanged(added, deleted);
        propertyResultStore->ComputersChanged(added, deleted);
        actionResultStore.ComputersChanged(added, deleted);
        userSpecificStores.InvalidateComputerCaches();
    });
    computerStore.GetChangedSignal().connect([this] { userSpecificStores.InvalidateComputerCaches(); });
    propertyStore.GetChangedSignal().connect([this] { CreateRetrievedPropertyMaps(); });
    // The property store is told last; if it then signals a change of its own, the name maps are
    // rebuilt within this same call.
    patchelStore.GetChangedSignal().connect([this] {
        userSpecificStores.InvalidateContentCaches();
        computerGroupStore.Recompute();
        propertyStore.PatchelStoreChanged();
    });
    // Group membership rests on both the Patchels and the result times, so either change
    // recomputes it.
    resultTimeStore.GetChangedSignal().connect([this] { computerGroupStore.Recompute(); });
    actionResultStore.GetResultsChangedSignal().connect([this] { actionResultsChangedRelay(); });
}

// The stores are declared after the task manager and so are destroyed before it. Without this stop
// a running task could still use a store that is gone.
WebReportsSessionPrivate::~WebReportsSessionPrivate() { tasks.Stop(); }

void WebReportsSessionPrivate::CreateRetrievedPropertyMaps() {
    // Held exclusively over both the clearing and the filling, so a lookup on another thread finds
    // the old maps or the new ones, never a half-filled one.
    const std::unique_lock<std::shared_mutex> hold(mapLock_);
    nameMap_.clear();
    idMap_.clear();
    for (const auto& [id, property] : propertyStore.GetProperties()) {
        if (property.IsAnalysis()) continue;
        // Names that differ only in case share one key, and the property visited last keeps it;
        // the ID map still holds both.
        nameMap_[LowerCase(property.GetName())] = id;
        idMap_[id] = property.GetName();
    }
}

RetrievedPropertyID WebReportsSessionPrivate::FindRetrievedPropertyID(const std::string& name) const {
    // Lookups share the lock with each other and wait only for a rebuild. The ID is copied out
    // before the lock is released.
    const std::shared_lock<std::shared_mutex> hold(mapLock_);
    const auto found = nameMap_.find(LowerCase(name));
    return found == nameMap_.end() ? RetrievedPropertyID{} : found->second;
}

std::uint32_t WebReportsSessionPrivate::EstimateMemoryUsage() const {
    const std::shared_lock<std::shared_mutex> hold(mapLock_);
    std::uint64_t bytes = 0;
    // Each entry counts its text's capacity plus a flat 28 bytes: a capacity of 15 adds 43. The
    // stores' own contents are not counted.
    for (const auto& entry : nameMap_) bytes += entry.first.capacity() + 28;
    bytes += 4 * nameMap_.bucket_count();
    for (const auto& entry : idMap_) bytes += entry.second.capacity() + 28;
    bytes += 4 * idMap_.bucket_count();
    bytes += databaseVersion.capacity() + databaseName.capacity();
    return static_cast<std::uint32_t>(bytes);
}

bool WebReportsSessionPrivate::GetStoreReadiness(StoreLoadFlags& flags) const {
    ClearStoreLoadFlags(flags);
    flags[StoreFlag::Users] = userStore.IsLoaded();
    flags[StoreFlag::Properties] = propertyResultStore->IsLoaded();
    // One load sets two flags here, as the action results' load does for Actions and ActionResults
    // below.
    flags[StoreFlag::CustomSites] = flags[StoreFlag::Analyses] = actionSiteStore.IsLoaded();
    flags[StoreFlag::Computers] = computerStore.IsLoaded();
    flags[StoreFlag::Patchels] = patchelStore.HasRefreshedOnce() && resultTimeStore.IsLoaded();
    flags[StoreFlag::Actions] = flags[StoreFlag::ActionResults] = actionResultStore.IsLoaded();
    flags[StoreFlag::Comments] = commentStore.IsLoaded();
    flags[StoreFlag::ComputerHistory] = historicalComputerStore.IsLoaded();
    flags[StoreFlag::PatchelHistory] = historicalPatchelStore.IsLoaded();
    flags[StoreFlag::Dashboards] = dashboardDataStore.IsLoaded();
    // These twelve numbers must match the flags assigned above. The test comes after all
    // assignments, so the flags are complete even when the answer is false.
    for (const int flag : {0, 1, 3, 4, 5, 6, 8, 9, 11, 13, 14, 15})
        if (!flags[static_cast<std::size_t>(flag)]) return false;
    return true;
}
