#pragma once
// Operators replicated: the USERINFO rows of a source, and then the logins of
// the destination kept in step with them. A login is made, dropped or given a
// new password only when the row's signed user record carries a signature
// the destination's masthead authorizes for that operator, and when the
// record's verified content agrees with the row (name, version, deletion).

#include <sql.h>

#include <cstdint>

#include "Database/Queries/Replication/ReplicationGraph.h"

// Copies the rows in one destination transaction together with their
// recorded sequences, then applies the login changes in row order. Stops
// taking rows once the time budget (microseconds) is spent, checked every 100
// applied rows. Returns the rows the destination applied. A missing
// "Masthead" or "SiteCertificate" admin field, an unreadable masthead or
// certificate, two live rows of one name and database failures end it
// without committing.
std::uint32_t ReplicateOperators(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                                 ReplicationServerID destinationID, std::int64_t timeBudgetMicroseconds);
