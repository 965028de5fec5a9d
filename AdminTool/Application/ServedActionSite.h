#pragma once
// Which deployment the root server of this installation serves. A root
// server serves one deployment's action site: a second deployment made for
// the same action site in another database would publish its own, empty
// action site over the first one's, and the listening agents would gather
// it at once. The installer asks here before it writes anything.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// The action site this installation's root server serves already: the
// masthead in its propagation server's folder (PropServer\ConfigDirectoryPath,
// else <installation root>/PropServer, "actionsite.apxm") and the version
// its site directory service serves agents (the commit script's record
// "actionsite.vng" in the VNGather location, else
// <installation root>/vantrelserver/vnconfig). Nothing while it has published
// no version: a masthead alone is served to nobody.
struct ServedSiteRecord {
    std::string gatherURL;
    std::uint32_t version = 0;
};
std::optional<ServedSiteRecord> ReadServedActionSite();

// The databases of the database server, through `login` in each, that hold a
// deployment of the action site at `gatherURL` (their masthead names it,
// compared without regard to case); those of `first` come first, in their
// order, then every other one in the order of their names. A database that
// cannot be reached is passed over.
std::vector<std::string> FindDeploymentsOfActionSite(const DatabaseConnectionSettings& login,
                                                     const std::string& gatherURL,
                                                     const std::vector<std::string>& first);

// Whether the database holds a deployment (a stored masthead): "" when it
// cannot be reached or holds none, else its masthead's gather URL.
std::string DeploymentGatherURL(const DatabaseConnectionSettings& login, const std::string& database);

// The installer's refusal: the database `served` holds the deployment whose
// action site (`gatherURL`) this root server serves, so `database` is not
// set up with it; what was left as it was (nothing at all before the run
// wrote anything, else the action site not published) and the ways on.
std::string DescribeServedActionSiteRefusal(const std::string& database, const std::string& served,
                                            const std::string& gatherURL, bool nothingWritten);
// The installer's refusal when this installation's root server serves the
// masthead's action site while no database the installer asked holds its
// deployment: `holders` are the databases found to hold it (a renamed
// one); none found, the way on is to bring back the database that held it.
std::string DescribeServedSiteWithoutDeployment(const std::string& database, const ServedSiteRecord& served,
                                                const std::vector<std::string>& holders, bool nothingWritten);
