/*
 * Swaps in the newly read users, signals on every refresh and estimates the memory used.
 */
#include "Store/Site/UserStore.h"

void UserStore::ProcessRefresh(UserMap& users) {
    users_.swap(users);
    loaded_ = true;
    changed_();
}

std::uint64_t UserStore::GetMemoryUsage() const {
    std::uint64_t bytes = 0;
    for (const auto& [name, user] : users_) bytes += 96 + name.size();
    return bytes;
}
