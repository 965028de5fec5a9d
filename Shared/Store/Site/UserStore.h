#pragma once
// The console users of one enterprise database, reloaded whole on every
// refresh; a user's identity is the name, compared ignoring ASCII case.
// Changes happen on the session's background thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Database/Objects/CustomSiteName.h"
#include "Database/Queries/Computers/UserInfo.h"
#include "Store/Task/SignalTasks.h"
#include "Store/Task/Tasks.h"

// Names that differ only in ASCII case are one user.
using UserMap = std::map<std::string, UserInfo, UserNameLess>;

class UserStore {
public:
    UserStore() = default;
    UserStore(const UserStore&) = delete;
    UserStore& operator=(const UserStore&) = delete;

    // A refresh task over the connection (UserRefresh.h).
    std::unique_ptr<DatabaseBackgroundTask> CreateRefreshTask(DatabaseConnection& connection);

    // Takes the new users (the old ones go with the completion), marks the
    // store loaded and fires the change signal.
    void ProcessRefresh(UserMap& users);

    bool HasUser(const std::string& name) const { return users_.count(name) != 0; }
    const UserMap& GetUsers() const { return users_; }
    bool IsLoaded() const { return loaded_; }
    StoreSignal& GetChangedSignal() { return changed_; }

    // 96 bytes per user plus the names.
    std::uint64_t GetMemoryUsage() const;

private:
    UserMap users_;
    bool loaded_ = false;
    StoreSignal changed_;
};
