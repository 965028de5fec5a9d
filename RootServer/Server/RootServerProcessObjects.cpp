#include "RootServer/Server/RootServerProcessObjects.h"

namespace {

RootServerSubsystems InstalledSubsystems() {
    RootServerSubsystems subsystems;
    InstallRootServerSubsystems(subsystems);
    return subsystems;
}

}  // namespace

RootServerProcessObjects::RootServerProcessObjects()
    : subsystems_(InstalledSubsystems()),
      gatherMirrorNew_(subsystems_),
      gatherMirror_(subsystems_),
      mirrorRequest_(subsystems_),
      gather_(subsystems_),
      propServer_(subsystems_),
      clientRegister_(subsystems_),
      postFile_(subsystems_),
      postResults_(MakePostResultsPlugIn()),
      relayServerConfiguration_("VNTRelay"),
      relayStatusUpdater_(static_cast<const char*>(nullptr), 0) {}

RootServerProcessObjects::~RootServerProcessObjects() = default;
