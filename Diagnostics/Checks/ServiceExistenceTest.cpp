/*
 * Turns the state QueryServiceState reports into a pass or one of three failure codes, and those
 * codes into text; the object keeps no result between the two calls.
 */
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
        // Stopped means that the unit exists and nothing runs it; MustExist lets that pass.
        if (mode_ == MustRun && state == ServiceState::Stopped) return NotRunning;
        return Passed;
    } catch (const std::exception&) {
        // A standard exception, such as the one for an unreadable unit file, becomes a result code
        // here instead of leaving Run.
        return QueryFailed;
    }
}

std::string ServiceExistenceTest::ResultText(std::int32_t code) const {
    switch (code) {
        case QueryFailed: return "Unable to query service status";
        case NotRunning: return "The service exists, but is not running";
        case DoesNotExist: return "The service does not exist";
        default: return DiagnosticTest::ResultText(code);
    }
}
