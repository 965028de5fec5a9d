#pragma once
// For the deployment tests and the load benchmark: the stores of one server
// database wired together as a web-reports session wires them (the action
// site feeding the Patchel and property stores, the computer store feeding
// the result stores, the action and action-result stores with each other),
// refreshed by a real task worker on a connection of its own. Page threads
// take `PageLock()` shared while they read; the foreground tasks are applied
// with it held exclusively, as the session keeps page threads apart from
// them. A turnstile lets a waiting foreground task in before new readers,
// so a stream of page threads cannot hold it off.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Files/FileLocation.h"
#include "Store/Action/ActionStore.h"
#include "Store/ActionResult/ActionResultStore.h"
#include "Store/Computer/CommentStore.h"
#include "Store/Computer/ComputerStore.h"
#include "Store/Patchel/TestContentStores.h"
#include "Store/Property/PropertyResultCache.h"
#include "Store/Property/RetrievedPropertyResultStore.h"
#include "Store/Property/RetrievedPropertyStore.h"
#include "Store/Site/ActionSiteStore.h"
#include "Store/Site/UserStore.h"
#include "Store/Task/SignalTasks.h"
#include "Store/Task/ThreadedTaskManager.h"

using DatabaseConnector = std::function<std::unique_ptr<DatabaseConnection>()>;

class TestStoreSession {
public:
    // `folder` holds the Patchel store's site files and the property-result
    // cache; the worker is started at once.
    TestStoreSession(const DatabaseConnector& connect, const FileLocation& folder);
    // Stops the worker before the stores go.
    ~TestStoreSession();
    TestStoreSession(const TestStoreSession&) = delete;
    TestStoreSession& operator=(const TestStoreSession&) = delete;

    // Queues one refresh of every store, then applies what the worker posts
    // until everything queued before the round's end has been applied. An
    // exception of a background task is raised here.
    void RunRound();

    // Loads the results of the reserved computer-name property at once, as
    // the first page that shows names does; from then on every refresh
    // keeps them current.
    void LoadComputerNames();
    // The computer's name from the reserved property's results, when loaded.
    std::optional<std::string> ComputerName(ComputerID computer);

    // What a page thread holds while it reads the stores.
    std::shared_lock<std::shared_mutex> LockForPage();

private:
    std::unique_ptr<DatabaseConnection> worker_;
    std::unique_ptr<DatabaseConnection> foreground_;

public:
    ThreadedTaskManager tasks;
    TestContentStores content;
    ActionSiteStore actionSite;
    ComputerStore computers;
    RetrievedPropertyStore properties;
    PropertyResultMasterCache cache;
    std::unique_ptr<RetrievedPropertyResultStore> propertyResults;
    ActionStore actions;
    ActionResultStore results;
    UserStore users;
    CommentStore comments;

private:
    StoreSignal resultsChangedRelay_;
    StoreSignal roundDone_;
    std::mutex turnstile_;
    std::shared_mutex pageLock_;
};
