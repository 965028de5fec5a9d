/*
 * Hands the arguments after the program name to RunReportingSetup.
 */
#include <iostream>

#include "WebReports/Data/Db/Setup/ReportingSetupCommand.h"

int main(int argc, char** argv) {
    return RunReportingSetup(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
