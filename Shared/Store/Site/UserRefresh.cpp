/*
 * Reads the users on the database worker into the completion's own map, then hands that completion
 * over to swap them into the store.
 */
#include "Store/Site/UserRefresh.h"

#include <vector>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Queries/Computers/ComputerQueries.h"

std::unique_ptr<DatabaseBackgroundTask> UserStore::CreateRefreshTask(DatabaseConnection& connection) {
    return std::make_unique<UserRefresh::Refresh>(connection, *this);
}

namespace UserRefresh {

void Refresh::RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) {
    std::vector<UserInfo> users;
    FetchUserInfos(connection.GetODBCHandle(), users, false);
    UserMap& map = complete_->GetUsers();
    for (UserInfo& user : users) {
        std::string name = user.GetUserName();
        // Of names differing only in case, the last user read wins, under the first one's
        // spelling.
        map.insert_or_assign(std::move(name), std::move(user));
    }
    // Posting gives the completion away, so a task can run once.
    receiver.Post(std::move(complete_), typeid(*this));
}

}  // namespace UserRefresh
