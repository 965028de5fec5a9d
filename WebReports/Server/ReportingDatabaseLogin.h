#pragma once
// The web-reports server's login into its reporting database at start. The
// service is ready, and the first administrator's set-up code shown while no
// user exists, once it has logged in; until then it says why (its status
// line and status log) and tries again every five seconds, while the server
// already serves (its pages say the database's failure). A code shown for a
// database the server cannot reach could create no administrator.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Sharewell/Threads/ThreadStarter.h"
#include "Windows/Service/ServiceReadiness.h"

class ReportingDatabaseLogin {
public:
    // One attempt: nothing when it logged in (and did what follows a login),
    // else the reason it could not, in words.
    using Attempt = std::function<std::optional<std::string>()>;

    // `database` names the database, login and password source in the
    // readiness lines; `login` is the attempt.
    ReportingDatabaseLogin(ServiceReadiness& readiness, std::string database, Attempt login);
    ReportingDatabaseLogin(const ReportingDatabaseLogin&) = delete;
    ReportingDatabaseLogin& operator=(const ReportingDatabaseLogin&) = delete;
    // Stops the retries and waits for an attempt under way.
    ~ReportingDatabaseLogin();

    // Tries at once; when that fails, goes on trying on a thread of its own
    // until a login succeeds or Stop.
    void Start();
    void Stop();

private:
    bool TryOnce();
    void Retry();

    ServiceReadiness& readiness_;
    const std::string database_;
    const Attempt login_;
    std::mutex lock_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::unique_ptr<JoinableThread> retries_;
};
