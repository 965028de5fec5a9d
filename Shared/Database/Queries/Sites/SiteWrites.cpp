/*
 * Sends site subscriptions and the visibility of external sites to the database, one stored
 * procedure call per change. Showing all sites reads the catalogue into a SiteVisibility, which
 * SetExternalSiteVisibility then breaks up into one call per site, or per site and operator.
 * Parameters are matched to the question marks by position, so the binding calls must keep the
 * procedure's order.
 */
#include "Database/Queries/Sites/SiteWrites.h"

#include "Database/Interface/ODBCBinding.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectRows.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Database/Queries/Sites/SiteWritesInternal.h"

void SubscribeSite(DatabaseConnection& connection, SiteID siteID, const std::string& siteURL,
                   const std::string& undecoratedName, const std::string& masthead, const std::string& subscribeSMIME,
                   const std::string& unsubscribeSMIME, const std::string& subscriptionGroup) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Integer(siteID);
    parameters.Text(DatabaseText(siteURL), 256);
    parameters.Text(DatabaseText(undecoratedName), 128);
    // Only the URL and the name go through DatabaseText; the masthead, the S/MIME texts and the
    // subscription group are bound as given.
    parameters.LongText(masthead);
    parameters.LongText(subscribeSMIME);
    parameters.LongText(unsubscribeSMIME);
    parameters.Bytes(subscriptionGroup);
    statement.ExecuteDirect("{call site_subscribe( ?, ?, ?, ?, ?, ?, ? )}");
}

void UnsubscribeSite(DatabaseConnection& connection, const std::string& siteURL, const std::string& unsubscribeSMIME) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(DatabaseText(siteURL), 256);
    parameters.LongText(unsubscribeSMIME);
    statement.ExecuteDirect("{call site_unsubscribe( ?, ? )}");
}

void UpdateExternalSiteVisibility(DatabaseConnection& connection, SiteID siteID, const std::string& operatorName,
                                  bool allOperators, bool visible) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Integer(siteID);
    parameters.Text(DatabaseText(operatorName), 32);
    parameters.SmallInteger(static_cast<std::int16_t>(allOperators ? 1 : 0));
    parameters.SmallInteger(static_cast<std::int16_t>(visible ? 1 : 0));
    statement.ExecuteDirect("{ call update_external_site_visibility( ?, ?, ?, ? ) }");
}

void SetExternalSiteVisibility(DatabaseConnection& connection, const SiteVisibility& visibility, bool visible) {
    for (SiteID site : visibility.VisibleToAll) UpdateExternalSiteVisibility(connection, site, "", true, visible);
    // A site in both containers gets both kinds of call, and a site mapped to an empty set of
    // operators gets none.
    for (const auto& [site, users] : visibility.VisibleToUsers) {
        for (const std::string& user : users) UpdateExternalSiteVisibility(connection, site, user, false, visible);
    }
}

void ShowExternalSites(DatabaseConnection& connection, const SiteVisibility& visibility) {
    SetExternalSiteVisibility(connection, visibility, true);
}

void ShowAllExternalSitesToAll(DatabaseConnection& connection) {
    SiteRecordMap sites;
    GetSites(connection, sites, false);
    SiteVisibility visibility;
    for (const auto& [id, site] : sites) {
        // VisibleToUsers stays empty, so each site kept costs one call: a catalogue of three
        // sites, one of them the action site, makes two.
        if (site.UndecoratedName != kActionSiteName) visibility.VisibleToAll.insert(id);
    }
    ShowExternalSites(connection, visibility);
}
