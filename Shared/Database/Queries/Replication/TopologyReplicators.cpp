/*
 * Runs one replication pass per topology table, each public function handing its table name and
 * column list to a shared step. That step builds a TableReplicator, opens a transaction on the
 * destination and lets Run move the rows. Both a finished and an interrupted pass commit; other
 * exceptions leave without a commit.
 */
#include "Database/Queries/Replication/TopologyReplicators.h"

#include "Database/Interface/ODBCTransaction.h"
#include "Database/Queries/Replication/TableReplicator.h"
#include "Database/Queries/Replication/TopologyReplicatorsInternal.h"

std::uint32_t ReplicateTableStep(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                                 ReplicationServerID destinationID, Interruptor& interruptor, const char* tableName,
                                 const char* columnList) {
    // Declared before the transaction and so destroyed after it: the locks are released only once
    // the destination's transaction has ended.
    TableReplicator replicator(source, destination, sourceID, destinationID, tableName, columnList);
    // The rows and the sequences that cover them reach the destination
    // together: a failure leaves neither, and the next pass selects the rows
    // again.
    ODBCTransaction transaction(destination);
    try {
        const std::uint32_t applied = replicator.Run(interruptor);
        transaction.Commit();
        return applied;
    } catch (const StopRequest&) {
        // Run has already recorded the sequences when it throws this, so the rows written so far
        // are kept. Forwarded rows get no new mark and come again.
        transaction.Commit();
        throw;
    }
}

std::uint32_t ReplicateReplicationServers(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                                          ReplicationServerID destinationID, Interruptor& interruptor) {
    // Order and count must fit the merge function: six columns here, plus origin server ID and
    // sequence, make eight parameters, or construction throws.
    return ReplicateTableStep(source, destination, sourceID, destinationID, interruptor, "REPLICATION_SERVERS",
                              "ServerID, DNS, URL, IntervalSeconds, IsDeleted, ManyVersion");
}

std::uint32_t ReplicateReplicationEdgeWeights(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                                              ReplicationServerID destinationID, Interruptor& interruptor) {
    // The "T." goes to the source unchanged and is dropped only for the catalogue lookup.
    return ReplicateTableStep(source, destination, sourceID, destinationID, interruptor, "REPLICATION_EDGE_WEIGHTS",
                              "T.SrcServerID, T.DstServerID, EdgeWeight, ManyVersion");
}

std::uint32_t ReplicateReplicationEdgeConnectivity(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                                                   ReplicationServerID destinationID, Interruptor& interruptor) {
    return ReplicateTableStep(source, destination, sourceID, destinationID, interruptor,
                              "REPLICATION_EDGE_CONNECTIVITY",
                              "T.SrcServerID, T.DstServerID, IsConnected, ManyVersion, LastReplicationTime, LastError");
}
