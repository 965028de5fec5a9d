#pragma once
// The 35 steps that replicate one source server into this one, in their fixed
// order, and the publication of this server's sequences to the source before
// them. Each step but "ActionSite" is a ReplicationStepFunction: the rows the
// destination applied, StopRequest when the interruptor asked to stop. The
// tables that go in batches write over the destination's session, the
// others over its connection (ReplicationDestination.h).

#include <sql.h>

#include <cstdint>
#include <vector>

#include "Database/Queries/Replication/ReplicationGraph.h"
#include "Database/Queries/Replication/TopologyReplicators.h"
#include "ReportIngest/Replication/ReplicationDestination.h"
#include "Sharewell/Threads/Interruptor.h"

using ReplicationStepFunction = std::uint32_t (*)(SQLHDBC source, const ReplicationDestination& destination,
                                                  ReplicationServerID sourceID, ReplicationServerID destinationID,
                                                  Interruptor& interruptor);

struct ReplicationStep {
    const char* name;                   // as in logs and progress texts
    ReplicationStepFunction replicate;  // null for "ActionSite"
};

const std::vector<ReplicationStep>& GetReplicationSteps();

// Copies the destination's REPLICATION_SEQUENCES rows (those it received) to
// the source, replacing the source's copy, in one source transaction: a
// failure leaves the source's earlier copy whole.
void PublishReplicationSequences(SQLHDBC source, SQLHDBC destination);

// The steps with special handling.

// Step 7: the action site's content (ACTION_DEFS, LOCAL_OBJECT_DEFS,
// BLOBFIELDS) and the highest content version, all in one destination
// transaction under the action site's lock on both databases (shared on the
// source, exclusive on the destination, the lower server ID first). Progress
// texts go on a copy of the edge ("Replicating Table ...: n rows in s sec",
// at most every 30 seconds). Returns the BLOBFIELDS rows applied.
std::uint32_t ReplicateActionSiteContent(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                                         ReplicationServerID destinationID, const ReplicationEdge& edge);
// Step 18: QUESTIONRESULTS, then the long results of the rows applied, and
// the reserved property "Client Administrators" applied to the computers'
// administrators, all over the destination's session in one transaction
// with the sequences. Rows applied plus long results copied.
std::uint32_t ReplicateQuestionResults(SQLHDBC source, const ReplicationDestination& destination,
                                       ReplicationServerID sourceID, ReplicationServerID destinationID,
                                       Interruptor& interruptor);
// Step 4: USERINFO and the operators' logins (ReplicateOperators).
std::uint32_t ReplicateUserInfo(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                                ReplicationServerID destinationID, Interruptor& interruptor);
