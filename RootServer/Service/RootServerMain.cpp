// VNTRootServer: the root server. "VNTRootServer -d" runs it in the console;
// the other switches install, remove, start and end the service.

#include <iostream>
#include <memory>
#include <optional>

#include "RootServer/Server/RootServerProcessObjects.h"
#include "RootServer/Service/RootServerService.h"
#include "Windows/Service/CrashHandling.h"
#include "Windows/Service/ServiceCommandLine.h"

namespace {

int RootServerMain(int argc, char** argv) {
    RootServerProcessObjects objects;
    return RootServerServiceEntry(argc, argv, objects);
}

}  // namespace

// The usage and a wrong switch are answered before anything is set up, even
// the crash handling, which reads its setting from the settings store.
int main(int argc, char** argv) {
    if (const std::optional<int> answer =
            AnswerWithoutService(argc, argv, kRootServerDisplayName, std::cout, std::cerr))
        return *answer;
    return ProgramMain(argc, argv, RootServerMain);
}
