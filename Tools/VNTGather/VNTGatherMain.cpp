// VNTGather: the gather forwarding service. "VNTGather -d" runs it in the
// console; the other switches install, remove, start and end the service.

#include <iostream>
#include <optional>

#include "Tools/VNTGather/GatherForwardingService.h"
#include "Windows/Service/CrashHandling.h"
#include "Windows/Service/ServiceCommandLine.h"

// The usage and a wrong switch are answered before anything is set up, even
// the crash handling, which reads its setting from the settings store.
int main(int argc, char** argv) {
    if (const std::optional<int> answer =
            AnswerWithoutService(argc, argv, kGatherServiceDisplayName, std::cout, std::cerr))
        return *answer;
    return ProgramMain(argc, argv, GatherServiceEntry);
}
