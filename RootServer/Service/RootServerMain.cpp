// VNTRootServer: the root server. "VNTRootServer -d" runs it in the console;
// the other switches install, remove, start and end the service.

#include <memory>

#include "RootServer/Server/RootServerProcessObjects.h"
#include "RootServer/Service/RootServerService.h"
#include "Windows/Service/CrashHandling.h"

namespace {

int RootServerMain(int argc, char** argv) {
    RootServerProcessObjects objects;
    return RootServerServiceEntry(argc, argv, objects);
}

}  // namespace

int main(int argc, char** argv) { return ProgramMain(argc, argv, RootServerMain); }
