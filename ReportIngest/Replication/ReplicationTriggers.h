#pragma once
// What the replication cycle tells the root server on its own machine at the
// end: the replication server list (posted to the client register as
// TriggerReplicate) and, when replication brought new site names, a trigger
// that the gather mirror forwards to the site loader. Both go to this
// server's own URL; its path and query are replaced.

#include <string>

#include "ReportIngest/Replication/ReplicationServerList.h"

// Posts a copy of the list on a detached thread of its own and returns at
// once; a failure there is one "critical" line ("Failed to send Replication
// request to server " + url + ": " + text). Only the URL errors leave here.
void SendTriggerReplicate(const Replication::ReplicationServerList& list, const std::string& ownURL);

// Posts the list and returns on status 200. NonDumpableExceptionPL
// "ReplicationRequest: Unable to initiate POST operation (%i)" when no answer
// came, ExceptionPL "ReplicationRequest: Server returned status code %i."
// for another status.
void ReplicationRequest(const Replication::ReplicationServerList& list, const std::string& url);

// Asks the gather mirror to start the site loader's next pass; best effort:
// the answer is not looked at. Only the URL errors leave here.
void TriggerSiteLoader(const std::string& ownURL);
