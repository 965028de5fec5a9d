#pragma once
// The check a propagation run makes before it hands out an identifier or a
// version vector. A server database restored from a backup holds the
// counters of the backup: it would hand out again the action numbers and
// site versions it handed out since, and agents that hold the sites
// published since would take the new action's results for the old one's
// and keep the old version for the new. The database's own mark tells a
// restore into a new database (fixDatabaseIfRestored); what the root server
// serves of the deployment's sites tells every kind, in place, into a new
// database, a whole cluster from files or a point-in-time recovery: their
// versions and identifiers are past the database's (fixDatabaseBehindSites).

#include <optional>
#include <string>

class DatabaseConnection;
class MastheadItem;

// Runs both checks: the sites read are the master action site and the
// operator sites of the masthead, each as the root server at serverURL
// serves it (the newest version committed and the gather mirror's, each
// verified under the masthead's signers). When the database was behind
// them, its counters are moved past them and the sentence that says so is
// returned; nothing when it was not. Sites that cannot be read are passed
// over (the run's propagation says what is wrong with the root server).
std::optional<std::string> MoveCountersPastServedSites(DatabaseConnection& connection, const MastheadItem& masthead,
                                                       const std::string& serverURL);
