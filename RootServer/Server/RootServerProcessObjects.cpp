#include "RootServer/Server/RootServerProcessObjects.h"

RootServerProcessObjects::RootServerProcessObjects()
    : postResults_(InstallRootServerHandlers()),
      relayServerConfiguration_("VNTRelay"),
      relayStatusUpdater_(static_cast<const char*>(nullptr), 0) {}

RootServerProcessObjects::~RootServerProcessObjects() = default;
