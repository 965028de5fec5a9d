// VNTGather: the gather forwarding service. "VNTGather -d" runs it in the
// console; the other switches install, remove, start and end the service.

#include "Tools/VNTGather/GatherForwardingService.h"
#include "Windows/Service/CrashHandling.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv, GatherServiceEntry); }
