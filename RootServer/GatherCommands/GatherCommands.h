#pragma once
// The gather commands agents and child relays send to
// "cgi-bin/vivazododuvo/VNTGatherMirror.exe": one request names a site by its
// gather URL and what the caller holds; the answer is that the caller is up
// to date, that the site is not available yet (a gather from upstream has
// been queued), or the site's signed listing with the addresses and sizes of
// the full sites and diffs the caller can fetch from this server. Three small
// queries report the program's version and the site versions held or
// expected. Replies are documented in README.md.

#include <cstdint>
#include <map>
#include <string>

#include "RootServer/Gather/GatherRecords.h"
#include "RootServer/PlugIn/SiteGatheringSubsystem.h"

class GatherState;

// Answers one request ("-vntgather", "-rootversion", "-siteversion",
// "-version"). A VNTGatherError is answered with its code; other exceptions
// leave for the plug-in's failure reply.
void DispatchGatherMirrorCommand(GatherState& state, const GatherMirrorRequest& request);

// Queues a gather of the site URL (rebuilt without query and fragment),
// unless this server gathers from the sites' own locations and the site is
// an ordinary one: agents' requests start gathers of action, operator,
// custom and distributed-server sites only, and of every site on a relay.
// UnableToGenerateSiteID for a URL without scheme, host or path.
void RequestSiteGather(GatherState& state, const std::string& url, const VersionOrCRC& requested);

// True when _VNTGather_Comm_ParentRelayURL is empty: this server gathers
// from the sites' own gather locations.
bool HasNoParentRelay();

// The query pairs of a request URL: names lower-cased, the last pair of a
// name wins; values URL-decoded.
std::map<std::string, std::string> ReadQueryValues(const std::string& url);
