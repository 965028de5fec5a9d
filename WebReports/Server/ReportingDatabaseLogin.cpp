/*
 * Makes the first login attempt on the caller's thread and moves to a retry thread only if it
 * fails. Both paths go through TryOnce, which reports each outcome to the readiness object.
 */
#include "WebReports/Server/ReportingDatabaseLogin.h"

#include <chrono>
#include <optional>
#include <utility>

namespace {

constexpr std::chrono::seconds kReportingLoginRetry{5};

}  // namespace

ReportingDatabaseLogin::ReportingDatabaseLogin(ServiceReadiness& readiness, std::string database, Attempt login)
    : readiness_(readiness), database_(std::move(database)), login_(std::move(login)) {}

ReportingDatabaseLogin::~ReportingDatabaseLogin() {
    Stop();
    // Stop only raises the flag; the join keeps the members alive until Retry has returned. The
    // pointer is null when the first attempt succeeded.
    if (retries_) retries_->Join();
}

bool ReportingDatabaseLogin::TryOnce() {
    const std::optional<std::string> failure = login_();
    if (!failure) {
        readiness_.Ready(database_);
        return true;
    }
    readiness_.NotReady("it cannot log into " + database_ + ": " + *failure);
    return false;
}

void ReportingDatabaseLogin::Start() {
    if (TryOnce()) return;
    retries_ = std::make_unique<JoinableThread>([this] { Retry(); });
}

void ReportingDatabaseLogin::Retry() {
    for (;;) {
        {
            std::unique_lock guard(lock_);
            // The predicate catches a Stop made before the wait began. The guard ends before
            // TryOnce, so Stop need not wait for a slow login.
            if (stopped_.wait_for(guard, kReportingLoginRetry, [this] { return stopping_; })) return;
        }
        if (TryOnce()) return;
    }
}

void ReportingDatabaseLogin::Stop() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    stopped_.notify_all();
}
