#include "RootServer/Server/RootServerProcessObjects.h"

#include <memory>
#include <string>
#include <vector>

#include "Sharewell/Log/StatusUpdaterLogWriter.h"

namespace {

RootServerSubsystems InstalledSubsystems() {
    RootServerSubsystems subsystems;
    InstallRootServerSubsystems(subsystems);
    return subsystems;
}

}  // namespace

RootServerProcessObjects::RootServerProcessObjects()
    : relayStatusUpdater_(static_cast<const char*>(nullptr), 0),
      criticalLog_(std::make_unique<StatusUpdaterLogWriter>(relayStatusUpdater_,
                                                            std::vector<std::string>{"critical", "status"})),
      subsystems_(InstalledSubsystems()),
      gatherMirrorNew_(subsystems_),
      gatherMirror_(subsystems_),
      mirrorRequest_(subsystems_),
      gather_(subsystems_),
      propServer_(subsystems_),
      clientRegister_(subsystems_),
      postFile_(subsystems_),
      postResults_(MakePostResultsPlugIn()),
      relayServerConfiguration_("VNTRelay") {}

RootServerProcessObjects::~RootServerProcessObjects() = default;
