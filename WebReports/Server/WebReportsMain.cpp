// VNTWebReportsServer: the web-reports server. "VNTWebReportsServer -d" runs it
// in the console; the other switches install, remove, start and end the
// service.

#include <cstdio>

#include "WebReports/Server/WebReportsServer.h"
#include "WebReports/Server/WebReportsService.h"
#include "Windows/Service/CrashHandling.h"

namespace {

int WebReportsMain(int argc, char** argv) {
    static WebReportsPlugIn plugIn;
    if (!InitWebReportsInstance()) {
        std::fputs("LoadEngineAndLibraries Failed.\n", stderr);
        return 1;
    }
    return WebReportsServiceEntry(argc, argv);
}

}  // namespace

int main(int argc, char** argv) { return ProgramMain(argc, argv, WebReportsMain); }
