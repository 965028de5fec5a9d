#pragma once
// Whether a service that needs its database is ready, as the daemon manager
// and the service's log hear it: not ready until its first login into the
// database (the start waits, and under systemd a start that never gets
// there times out and is tried again), and while a login fails it says why,
// once per reason, on its status line and in its log. A service that could
// log in before and cannot any more stays started, its status line saying
// what fails, until it logs in again.

#include <functional>
#include <mutex>
#include <string>

class ServiceReadiness {
public:
    struct Reporting {
        std::function<void()> ready;                         // READY=1 (ReportStatus(SERVICE_RUNNING))
        std::function<void(const std::string&)> statusLine;  // STATUS=
        std::function<void(const std::string&)> log;         // the service's log
    };

    // `service` names it in the lines ("ReportIngest is ready: ...").
    ServiceReadiness(std::string service, Reporting reporting);

    // The service logged into its database; `what` names it, its login and
    // where the password comes from ("logged into " + what).
    void Ready(const std::string& what);
    // It could not: `why` says what failed, in words and with the driver's
    // reason ("it cannot log into ...: ...").
    void NotReady(const std::string& why);

    bool IsReady() const;

private:
    const std::string service_;
    const Reporting reporting_;
    mutable std::mutex lock_;
    bool loggedIn_ = false;
    bool readyReported_ = false;
    std::string lastFailure_;
};

// Where a service's database password comes from, for the lines above: its
// settings' password when one is set, else the PostgreSQL password file the
// driver reads (PGPASSFILE, else ~/.pgpass of the service's account).
std::string DatabasePasswordSource(const std::string& settingsPassword);
