#pragma once
// The user store's refresh: every console user that is not deleted, read
// whole (names of any length) on the worker and swapped in by the
// completion.

#include "Store/Site/UserStore.h"
#include "Store/Task/Tasks.h"

namespace UserRefresh {

class Complete : public ForegroundTask {
public:
    explicit Complete(UserStore& store) : store_(store) {}
    void Run() override {
        changed_ = !store_.IsLoaded() || store_.GetUsers() != users_;
        store_.ProcessRefresh(users_);
    }
    bool ChangedStores() const override { return changed_; }
    UserMap& GetUsers() { return users_; }

private:
    UserStore& store_;
    UserMap users_;
    bool changed_ = true;
};

class Refresh : public DatabaseBackgroundTask {
public:
    Refresh(DatabaseConnection& connection, UserStore& store)
        : DatabaseBackgroundTask(connection), complete_(std::make_unique<Complete>(store)) {}
    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;

private:
    std::unique_ptr<Complete> complete_;
};

}  // namespace UserRefresh
