#include "Diagnostics/Checks/ServiceExistenceTest.h"

#include <utility>

#include "Diagnostics/Checks/ServiceState.h"
#include "Diagnostics/Checks/ServiceStateInternal.h"

ServiceExistenceTest::ServiceExistenceTest(std::string title, std::string serviceName, Mode mode, std::string testId,
                                           bool failureSeverity)
    : DiagnosticTest(std::move(title), std::move(testId), failureSeverity),
      serviceName_(std::move(serviceName)),
      mode_(mode) {}

std::int32_t ServiceExistenceTest::Run() {
    try {
        const ServiceState state = QueryServiceState(serviceName_);
        if (state == ServiceState::NotInstalled) return DoesNotExist;
        if (state == ServiceState::RunningWithoutUnit) return mode_ == MustRun ? Passed : RunsWithoutUnit;
        if (mode_ == MustRun && state != ServiceState::Running) return NotRunning;
        return Passed;
    } catch (const std::exception&) {
        return QueryFailed;
    }
}

std::string ServiceExistenceTest::ResultText(std::int32_t code) const {
    switch (code) {
        case QueryFailed: return "Unable to query service status";
        case NotRunning: return "The service exists, but is not running";
        case DoesNotExist: return "The service does not exist";
        case RunsWithoutUnit:
            return "The service is not installed (it has no unit file), but a process of this installation runs it, "
                   "started in the console";
        default: return DiagnosticTest::ResultText(code);
    }
}
