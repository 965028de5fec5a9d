#pragma once
// The administration tool's writes of site subscriptions and of which
// external sites operators see.

#include <map>
#include <set>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Objects/StoreIdentities.h"

void SubscribeSite(DatabaseConnection& connection, SiteID siteID, const std::string& siteURL,
                   const std::string& undecoratedName, const std::string& masthead, const std::string& subscribeSMIME,
                   const std::string& unsubscribeSMIME, const std::string& subscriptionGroup);
void UnsubscribeSite(DatabaseConnection& connection, const std::string& siteURL, const std::string& unsubscribeSMIME);

// The sites visible to every operator, and the operators who see each other
// site.
struct SiteVisibility {
    std::set<SiteID> VisibleToAll;
    std::map<SiteID, std::set<std::string>> VisibleToUsers;
};

// Every site of the all-operators set (ascending), then every operator of
// every site of the map (ascending); stops at the first failure.
void SetExternalSiteVisibility(DatabaseConnection& connection, const SiteVisibility& visibility, bool visible);
// Every site not deleted but the action site, to every operator.
void ShowAllExternalSitesToAll(DatabaseConnection& connection);
