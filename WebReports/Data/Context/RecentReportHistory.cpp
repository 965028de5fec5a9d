#include "WebReports/Data/Context/RecentReportHistory.h"

#include <algorithm>
#include <mutex>

namespace {
constexpr std::size_t kTrimmedLength = 20;
}

void RecentReportHistory::Add(const std::string& user, const std::string& title, const std::string& query) {
    std::lock_guard lock(lock_);
    RecentReportEntry entry{title, query};
    std::deque<RecentReportEntry>& list = lists_[user];
    // A page visited again moves to the front with the query it was opened
    // with last (another sort or page of the same report among them): the
    // box names each once.
    const auto earlier = std::find_if(
        list.begin(), list.end(), [&entry](const RecentReportEntry& listed) { return listed.title == entry.title; });
    if (earlier != list.end()) {
        list.erase(earlier);
    } else {
        while (list.size() > kTrimmedLength) list.pop_back();
    }
    list.push_front(std::move(entry));
}

int RecentReportHistory::Count(const std::string& user) const {
    std::lock_guard lock(lock_);
    const auto found = lists_.find(user);
    return found == lists_.end() ? 0 : static_cast<int>(found->second.size());
}

RecentReportEntry RecentReportHistory::GetEntry(const std::string& user, int index) const {
    std::lock_guard lock(lock_);
    const auto found = lists_.find(user);
    if (found == lists_.end() || index < 0 || static_cast<std::size_t>(index) >= found->second.size()) return {};
    return found->second[static_cast<std::size_t>(index)];
}

void RecentReportHistory::Clear(const std::string& user) {
    std::lock_guard lock(lock_);
    lists_.erase(user);
}
