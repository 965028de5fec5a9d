/*
 * Keeps failure lines in a deque with the newest in front, each with the database that owns it.
 * Background failures wait in a pending text first, and the next collecting or listing call, or
 * the next background failure, moves it into the list. Public operations take the lock, while the
 * two private helpers rely on the caller holding it.
 */
#include "WebReports/Data/Context/DatabaseErrorList.h"

#include <ctime>
#include <mutex>

#include <cstdio>

std::string DatabaseErrorList::TimeStampNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form, since localtime shares one static result between threads.
    localtime_r(&now, &local);
    char text[80];
    std::snprintf(text, sizeof text, "%04i-%02i-%02i %02i:%02i:%02i", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

void DatabaseErrorList::SetBackgroundError(const std::string& text) {
    std::lock_guard lock(lock_);
    // A failure no page has shown yet keeps a line of its own rather than
    // being lost or run together with the next.
    MovePendingText();
    pending_ = text;
}

// The stamp is the time of the move, not of the failure. The empty owner keeps the line out of any
// removal by database.
void DatabaseErrorList::MovePendingText() {
    if (pending_.empty()) return;
    lines_.push_front({TimeStampNow() + ": " + pending_, std::string()});
    pending_.clear();
}

bool DatabaseErrorList::CollectErrors() {
    std::lock_guard lock(lock_);
    MovePendingText();
    return !lines_.empty();
}

void DatabaseErrorList::AddDatabaseError(const std::string& databaseName, const std::string& text) {
    std::lock_guard lock(lock_);
    AddLine(databaseName, ": " + databaseName + " - " + text);
}

void DatabaseErrorList::AddOwnedError(const std::string& owner, const std::string& text) {
    std::lock_guard lock(lock_);
    AddLine(owner, ":  - " + text);
}

void DatabaseErrorList::AddLine(const std::string& owner, const std::string& tail) {
    // The tail has no time stamp, so a repeat matches whatever its time; the old line goes and a
    // new one takes its place.
    if (!lines_.empty() && lines_.front().text.find(tail) != std::string::npos) lines_.pop_front();
    lines_.push_front({TimeStampNow() + tail, owner});
    while (lines_.size() > kDatabaseErrorsKept) lines_.pop_back();
}

void DatabaseErrorList::RemoveDatabaseErrors(const std::string& databaseName) {
    if (databaseName.empty()) return;
    std::lock_guard lock(lock_);
    std::erase_if(lines_, [&](const Line& line) { return line.owner == databaseName; });
}

// A pending text is not moved in first, so it is not returned here.
std::string DatabaseErrorList::TakeNewest() {
    std::lock_guard lock(lock_);
    if (lines_.empty()) return std::string();
    std::string newest = std::move(lines_.front().text);
    lines_.pop_front();
    return newest;
}

void DatabaseErrorList::Clear() {
    std::lock_guard lock(lock_);
    lines_.clear();
    pending_.clear();
}

bool DatabaseErrorList::IsEmpty() const {
    std::lock_guard lock(lock_);
    return lines_.empty() && pending_.empty();
}

std::vector<std::string> DatabaseErrorList::GetErrors() {
    std::lock_guard lock(lock_);
    MovePendingText();
    std::vector<std::string> texts;
    texts.reserve(lines_.size());
    for (const Line& line : lines_) texts.push_back(line.text);
    return texts;
}
