#pragma once
// A service must exist (be installed), or must be running. A service that
// runs in the console without a unit file (scripts/run starts them so) is
// there and runs: it passes both.

#include <cstdint>
#include <string>

#include "Diagnostics/Checks/DiagnosticTest.h"

class ServiceExistenceTest : public DiagnosticTest {
public:
    enum Mode : std::int32_t { MustExist = 0, MustRun = 1 };
    enum Result : std::int32_t { Passed = 0, QueryFailed = 1, NotRunning = 2, DoesNotExist = 3 };

    ServiceExistenceTest() = default;
    ServiceExistenceTest(std::string title, std::string serviceName, Mode mode, std::string testId,
                         bool failureSeverity);

    std::int32_t Run() override;
    std::string ResultText(std::int32_t code) const override;

    const std::string& ServiceName() const { return serviceName_; }

private:
    std::string serviceName_;
    Mode mode_ = MustExist;
};
