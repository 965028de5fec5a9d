#include "Store/Deployment/TestStoreSession.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "Store/Property/PropertyResultDatabase.h"
#include "Store/Property/ReservedProperties.h"

namespace {

ActionStoreContext MakeActionStoreContext(StoreSignal& resultsChanged) {
    ActionStoreContext context;
    context.sites.hasSiteWithURL = [](ConstData) { return false; };
    context.sites.getSiteIDWithURL = [](ConstData) { return SiteID(0); };
    context.takeCertificates = [](const CertificateStoreCollection&) {};
    context.resultsChanged = &resultsChanged;
    return context;
}

}  // namespace

TestStoreSession::TestStoreSession(const DatabaseConnector& connect, const FileLocation& folder)
    : worker_(connect()),
      foreground_(connect()),
      content(folder, folder),
      properties(content.patchels),
      cache(folder, 0),
      propertyResults(std::make_unique<RetrievedPropertyResultStore>(
          RetrievedPropertyResultStoreContext{properties, computers, tasks, *foreground_, *worker_, cache,
                                              [](DatabaseConnection& connection, std::uint32_t userID) {
                                                  return MakePropertyResultDatabase(connection, userID);
                                              }})),
      actions(MakeActionStoreContext(resultsChangedRelay_)),
      results(ActionResultStoreContext{
          &actions, [this] { return computers.IsLoaded(); },
          [this] { return propertyResults->IsReservedPropertyChanged(ReservedPropertyKey::ComputerName); },
          [this](ComputerID computer) { return ComputerName(computer); },
          [this](const std::string& user, ComputerID computer) {
              return propertyResults->IsAdministeredBy(user, computer);
          },
          &propertyResults->GetChangedSignal()}) {
    actionSite.GetChangedSignal().connect([this](const DatabaseObjectMap& changed) {
        content.patchels.ProcessActionSiteChanged(changed);
        properties.UpdateRetrievedPropertyMap(changed);
    });
    content.patchels.GetChangedSignal().connect([this] { properties.PatchelStoreChanged(); });
    computers.GetComputersChangedSignal().connect([this](const ComputerSet& added, const ComputerSet& deleted) {
        propertyResults->ComputersChanged(added, deleted);
        results.ComputersChanged(added, deleted);
    });
    results.GetResultsChangedSignal().connect([this] { resultsChangedRelay_(); });
    tasks.Start();
}

TestStoreSession::~TestStoreSession() { tasks.Stop(); }

void TestStoreSession::RunRound() {
    bool done = false;
    const ScopedSignalConnection ending = roundDone_.connect([&done] { done = true; });
    tasks.Queue(actionSite.CreateRefreshTask(*worker_));
    tasks.Queue(computers.CreateRefreshTask(*worker_));
    tasks.Queue(users.CreateRefreshTask(*worker_));
    tasks.Queue(comments.CreateRefreshTask(*worker_));
    tasks.Queue(actions.CreateRefreshTask(*worker_));
    tasks.Queue(results.CreateRefreshTask(*worker_));
    tasks.Queue(propertyResults->CreateRefreshTask(*worker_));
    tasks.Queue(std::make_unique<FireSignalTask>(roundDone_));
    while (!done) {
        tasks.RethrowBackgroundException();
        if (tasks.ForegroundTaskCount() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const std::lock_guard<std::mutex> turn(turnstile_);
        const std::unique_lock<std::shared_mutex> exclusive(pageLock_);
        tasks.RunOneForegroundTask();
    }
    tasks.RethrowBackgroundException();
}

std::shared_lock<std::shared_mutex> TestStoreSession::LockForPage() {
    const std::lock_guard<std::mutex> turn(turnstile_);
    return std::shared_lock<std::shared_mutex>(pageLock_);
}

void TestStoreSession::LoadComputerNames() {
    propertyResults->GetResultSet(properties.GetReservedPropertyID(ReservedPropertyKey::ComputerName),
                                  ResultLoadFlags::LoadAtOnce | ResultLoadFlags::LoadProperty);
}

std::optional<std::string> TestStoreSession::ComputerName(ComputerID computer) {
    try {
        const RetrievedPropertyResultPtr name =
            propertyResults->GetReservedPropertyResult(ReservedPropertyKey::ComputerName, computer, 0);
        if (!name || name->IsFailure() || name->GetValueCount() == 0) return std::nullopt;
        return name->GetValue(0);
    } catch (const NoSuchRetrievedPropertyID&) {
        return std::nullopt;
    }
}
