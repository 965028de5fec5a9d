#pragma once
// The control commands of the gather mirror, under
// "cgi-bin/vivazododuvo/VNTGatherMirrorNew.exe" (short form
// "/VNTGatherMirrorNew/"): subscribe a site from its masthead, ask for the
// latest or a given version, commit a gathered version, forget a site, read
// a site's status, the Gather Status Report, and the site loader's trigger.
// Every reply is status 200 with the outcome code in
// x-vnt-gather-mirror-status; README.md lists them.

#include <cstdint>
#include <string>

#include "RootServer/PlugIn/SiteGatheringSubsystem.h"

class GatherState;

void DispatchGatherMirrorNewCommand(GatherState& state, const GatherMirrorNewRequest& request);

// True for the peers that may subscribe, forget and gather every site:
// 127.0.0.1, and the addresses and host names of the GatherService value
// "AllowedControlPeers" (separated by blanks, commas or semicolons).
bool IsControlPeerAllowed(std::uint32_t peerAddress);
