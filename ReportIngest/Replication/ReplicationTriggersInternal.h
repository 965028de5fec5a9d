#pragma once
// The parts of ReplicationTriggers that only its own file and its tests use; not for
// other production code.

#include "ReportIngest/Replication/ReplicationTriggers.h"

// The absolute URLs of the two requests for this server's URL.
std::string MakeTriggerReplicateURL(const std::string& ownURL);
std::string MakeSiteLoaderTriggerURL(const std::string& ownURL);
