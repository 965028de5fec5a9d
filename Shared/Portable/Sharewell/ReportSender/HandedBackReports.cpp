/*
 * Puts the handed-back prefix before a report name, and tests whether a name begins with it.
 */
#include "Sharewell/ReportSender/HandedBackReports.h"

bool IsHandedBackReportName(std::string_view name) {
    // substr shortens its count to fit, so "" or "_" gives false.
    return name.substr(0, kHandedBackReportPrefix.size()) == kHandedBackReportPrefix;
}

std::string HandedBackReportName(std::string_view reportName) {
    std::string name(kHandedBackReportPrefix);
    name += reportName;
    return name;
}
