#pragma once
// A computer's name and last report time for page after page of rows: the
// answers of WebReportsDataContext::GetComputerName and
// FindComputerReportTime, with the session, the visible set, the report
// times and whether the database may be read resolved once per database
// rather than once per row (a table of 10,000 computers otherwise took
// two snapshots of the sessions, a load-state check and a cursor per row).
// The object keeps its own read hold on the sessions for its life, so what
// it resolved stays valid; a database is resolved again only when the next
// row is of another one.

#include <cstdint>
#include <optional>
#include <string>

#include "Store/Computer/ComputerStore.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"

class RetrievedPropertyResultStore;

class ComputerLookups {
public:
    explicit ComputerLookups(WebReportsDataContext& context);
    ComputerLookups(const ComputerLookups&) = delete;
    ComputerLookups& operator=(const ComputerLookups&) = delete;

    // The value of the computer's name property, "" without one (or without
    // a session for the database), "No name property!" when the database
    // has no name property.
    std::string GetName(std::int32_t databaseID, ComputerID computer);
    // The computer's last report time, when the database's computers may be
    // read and the user may see the computer.
    std::optional<Instant> FindReportTime(std::int32_t databaseID, ComputerID computer);

private:
    void Resolve(std::int32_t databaseID);

    WebReportsDataContext& context_;
    SessionsSnapshot snapshot_;
    bool haveSessions_ = false;
    bool resolved_ = false;
    std::int32_t databaseID_ = -1;
    // Null when the database has no session.
    RetrievedPropertyResultStore* results_ = nullptr;
    // Null when the database's computers may not be read.
    const ComputerReportTimes* times_ = nullptr;
    const VisibleComputerSet* visible_ = nullptr;
};

// The computer's name in one session, as ComputerLookups::GetName gives it.
std::string ComputerNameInSession(RetrievedPropertyResultStore& results, ComputerID computer);
