#pragma once
// The report pages each user opened last, newest first, for the page frame's
// "Recent History" box. In memory only, shared by all the user's browser
// sessions. Before an addition a list is trimmed to 20 entries, so it holds
// at most 21; a page added again (the same title, whatever its query: its
// report sorted or paged otherwise) moves to the front with its new query,
// so each is listed once.

#include <deque>
#include <map>
#include <string>

#include "Sharewell/Threads/CriticalSection.h"

struct RecentReportEntry {
    std::string title;  // the link text, the page's plain title
    std::string query;  // the page's query text (perhaps a "urlID=" reference)

    friend bool operator==(const RecentReportEntry&, const RecentReportEntry&) = default;
};

class RecentReportHistory {
public:
    void Add(const std::string& user, const std::string& title, const std::string& query);
    int Count(const std::string& user) const;
    // The entry at index (0 the newest); two empty texts when the user has
    // no list or the index is out of range.
    RecentReportEntry GetEntry(const std::string& user, int index) const;
    void Clear(const std::string& user);

private:
    mutable CriticalSection lock_;
    std::map<std::string, std::deque<RecentReportEntry>> lists_;
};
