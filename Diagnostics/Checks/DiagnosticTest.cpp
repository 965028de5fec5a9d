/*
 * Shared base of the checks: it builds the help link once, at construction, and supplies the
 * fallback result texts.
 */
#include "Diagnostics/Checks/DiagnosticTest.h"

#include <utility>

#include "Diagnostics/Checks/InstallationSettings.h"
#include "Diagnostics/Checks/InstallationSettingsInternal.h"

// helpLink_ is declared before testId_ and so is initialised first, while testId still holds its
// text; reordering these members would build the link from a moved-from string.
DiagnosticTest::DiagnosticTest(std::string title, std::string testId, bool failureSeverity)
    : helpLink_(MakeHelpLink(testId)),
      title_(std::move(title)),
      failureSeverity_(failureSeverity),
      testId_(std::move(testId)) {}

DiagnosticTest::~DiagnosticTest() = default;

std::string DiagnosticTest::ResultText(std::int32_t code) const {
    return code == 0 ? "Test succeeded" : "Unknown test result";
}

std::string MakeHelpLink(const std::string& testId) {
    return GetSupportServer() + "/cgi-bin/kbdirect.pl?vntproblem=" + testId;
}

TestReporter::~TestReporter() = default;
