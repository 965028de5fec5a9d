#pragma once
// The server-wide list of failures the error page shows, newest first, and
// the pending text of background failures that the next page shows. A line is
// a time stamp (local time, "2008-01-05 09:07:03"), ": ", then either the
// failure text or the database name, " - " and the failure text. Database
// failures keep the list at 100 lines and a repeat of the newest one only
// renews its time; recorded background failures add without bound until an
// administrator clears the list. A line of a database's failure belongs to
// that database and goes with it when the database leaves the server's list.
// Request threads and the background thread use it at once: one lock of its
// own serialises every operation.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Sharewell/Threads/CriticalSection.h"

class DatabaseErrorList {
public:
    static constexpr std::size_t kDatabaseErrorsKept = 100;

    // Makes the text the pending one; one still pending goes into the list first.
    void SetBackgroundError(const std::string& text);
    // Moves a pending text into the list, then whether the list holds any
    // (the page frame shows its error banner then).
    bool CollectErrors();
    void AddDatabaseError(const std::string& databaseName, const std::string& text);
    // A failure of the database `owner` whose text names it already (the
    // line shows no name before " - ").
    void AddOwnedError(const std::string& owner, const std::string& text);
    // Takes out every line of the database's failures.
    void RemoveDatabaseErrors(const std::string& databaseName);
    // Takes the newest line out of the list ("" when empty).
    std::string TakeNewest();
    void Clear();
    bool IsEmpty() const;
    // A copy of the list, newest first (a pending text moved in first).
    std::vector<std::string> GetErrors();

    // The time stamp of a line made now.
    static std::string TimeStampNow();

private:
    struct Line {
        std::string text;
        std::string owner;  // the database whose failure it is; "" for none
    };
    void MovePendingText();
    void AddLine(const std::string& owner, const std::string& tail);

    mutable CriticalSection lock_;
    std::string pending_;
    std::deque<Line> lines_;
};
