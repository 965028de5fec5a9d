#pragma once
// Which deployment the root server of this installation serves. A root
// server serves one deployment's action site: a second deployment made for
// the same action site in another database would publish its own, empty
// action site over the first one's, and the listening agents would gather
// it at once. The installer asks here before it writes anything.

#include <optional>
#include <string>

#include "Database/Interface/ConnectionString.h"

class DatabaseConnection;

// The database the connection is in (PostgreSQL's current_database()).
std::string CurrentDatabaseName(DatabaseConnection& connection);

// The gather URL of a masthead's text (its X-Patchel-Site-Gather-URL
// field); "" without one.
std::string MastheadGatherURL(const std::string& mastheadText);

// The database, other than the one named `database`, that holds a deployment
// whose masthead names the same action site (the same gather URL, compared
// without regard to case) as `gatherURL`; nothing when there is none. The
// databases asked are this installation's server database (the "Database"
// value of ...\Veroridira Dezovu\Database, which its root server, filling
// service and site loader use) and the web-reports server's listed
// databases, each through `login` in that database; one that cannot be
// reached, or that holds no deployment, is passed over.
std::optional<std::string> FindOtherDeploymentOfActionSite(const DatabaseConnectionSettings& login,
                                                           const std::string& database, const std::string& gatherURL);

// The installer's refusal: the database `served` holds the deployment whose
// action site (`gatherURL`) this root server serves, so `database` is not
// set up with it; what was left as it was (nothing at all before the run
// wrote anything, else the action site not published) and the ways on.
std::string DescribeServedActionSiteRefusal(const std::string& database, const std::string& served,
                                            const std::string& gatherURL, bool nothingWritten);
