#include "AdminTool/Propagation/RestoredDatabaseCheck.h"

#include <algorithm>
#include <vector>

#include "AdminTool/PropagationClient/ServedSiteListings.h"
#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Propagation/SiteURLInfo.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Schema/SchemaWriter.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"
#include "Sharewell/Trust/MastheadItem.h"

namespace {

// The gather URLs of the sites the deployment publishes to its agents with
// its own counters: the master action site and each operator's site.
std::vector<std::string> PublishedSiteURLs(const MastheadItem& masthead) {
    std::vector<std::string> urls{masthead.GetGatherURL()};
    const URLInfo actionSite{ConstData(masthead.GetGatherURL())};
    for (const MastheadOperator& entry : masthead.GetOperatorList().GetOperators()) {
        // Administrators publish to the master action site.
        if (entry.IsMaster() || entry.GetSequenceNumber() == 0) continue;
        urls.push_back(
            ReplaceLastPathSegment(actionSite, ConstData("opsite" + std::to_string(entry.GetSequenceNumber()))));
    }
    return urls;
}

// The time the database was made or last found restored: every repair
// writes it anew.
std::string DatabaseEpochText(DatabaseConnection& connection) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect("select DatabaseEpoch::text from DBINFO");
    ODBCColumnReader columns(statement);
    return columns.Fetch() ? columns.Text() : std::string();
}

// fixDatabaseBehindSites with what the root server serves; the sentence of
// the repair when there was one.
std::optional<std::string> RepairIfBehindServedSites(DatabaseConnection& connection, const MastheadItem& masthead,
                                                     const std::string& serverURL) {
    if (masthead.GetGatherURL().empty()) return std::nullopt;
    // Listings signed by the site's key or an operator's under it: the
    // masthead's signers stand for the site.
    FileListSignaturePolicy policy(false, 0, false, false);
    policy.TrustSignerChains(masthead.GetSignatureResult());
    std::vector<ServedSiteListing> listings;
    std::vector<std::string> skipped;
    bool unanswered = false;
    for (const std::string& url : PublishedSiteURLs(masthead)) {
        for (ServedSiteListing& listing :
             ReadServedSiteListings(serverURL, url, policy, skipped, kServedSiteRequestTimeoutSeconds, &unanswered))
            listings.push_back(std::move(listing));
        // A root server that does not answer fails the propagation itself;
        // waiting for it once per site would only delay that.
        if (unanswered) break;
    }
    for (const std::string& reason : skipped) LogStream("debug") << "A served site listing was not read: " << reason;
    if (listings.empty()) return std::nullopt;
    ManyVersion versions;
    std::uint32_t highestID = 0;
    const ServedSiteListing* newest = &listings.front();
    for (const ServedSiteListing& listing : listings) {
        versions = ManyVersion::Maximum(versions, listing.sourceVersions);
        highestID = std::max(highestID, listing.highestObjectID);
        if (newest->sourceVersions < listing.sourceVersions) newest = &listing;
    }
    if (!RepairIfBehindSites(connection, versions, highestID)) return std::nullopt;
    return "The server database was behind the sites its root server serves (" + newest->source + " holds version " +
           std::to_string(newest->version) + " with the version vector " + newest->sourceVersions.ToText() +
           "; object identifiers up to " + std::to_string(highestID) +
           "): it was restored from an older backup. Its identifiers and version vectors now go on past them, so "
           "that the agents take nothing it hands out for what they hold already.";
}

}  // namespace

std::optional<std::string> MoveCountersPastServedSites(DatabaseConnection& connection, const MastheadItem& masthead,
                                                       const std::string& serverURL) {
    const std::string epoch = DatabaseEpochText(connection);
    RunRestoreCheck(connection);
    std::optional<std::string> repaired = RepairIfBehindServedSites(connection, masthead, serverURL);
    if (!repaired && DatabaseEpochText(connection) != epoch) {
        repaired =
            "The server database was restored from a backup into another database: its identifiers and version "
            "vectors now go on past what it may have handed out after the backup.";
    }
    if (repaired) LogStream("critical") << *repaired;
    return repaired;
}
