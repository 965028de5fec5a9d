// VNTWebReportsServer: the web-reports server. "VNTWebReportsServer -d" runs it
// in the console; the other switches install, remove, start and end the
// service.

#include <cstdio>
#include <iostream>
#include <optional>

#include "WebReports/Server/WebReportsServer.h"
#include "WebReports/Server/WebReportsService.h"
#include "Windows/Service/CrashHandling.h"
#include "Windows/Service/ServiceCommandLine.h"

namespace {

int WebReportsMain(int argc, char** argv) {
    static WebReportsPlugIn plugIn;
    if (!InitWebReportsInstance()) {
        std::fputs(
            "VNTWebReportsServer: the relevance engine and its inspector libraries could not be loaded from the "
            "VNTLib folder beside the program.\n",
            stderr);
        return 1;
    }
    return WebReportsServiceEntry(argc, argv);
}

}  // namespace

// The usage and a wrong switch are answered before anything is set up, even
// the crash handling, which reads its setting from the settings store.
int main(int argc, char** argv) {
    if (const std::optional<int> answer =
            AnswerWithoutService(argc, argv, kWebReportsDisplayName, std::cout, std::cerr))
        return *answer;
    return ProgramMain(argc, argv, WebReportsMain);
}
