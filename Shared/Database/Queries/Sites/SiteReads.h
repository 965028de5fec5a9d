#pragma once
// The site catalogue (SITENAMEMAP with the Patchel counts of each site's
// object rows), which external sites operators may see, and the admin fields.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Objects/StoreIdentities.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Time/Instant.h"

struct SiteRecord {
    std::int32_t OldSiteID = 0;
    std::string UndecoratedName;
    std::string SiteURL;
    // The highest decoration among the site's object rows (at least the
    // name's own), and the Patchel count under it.
    std::uint32_t ContentNameSuffix = 0;
    std::uint32_t NameSuffix = 0;
    std::uint32_t PatchelCount = 0;
    bool IsDeleted = false;
    Instant ModificationTime;
    // The signed texts as stored.
    std::string Masthead;
    std::string SubscribeSMIME;
    std::string UnsubscribeSMIME;
    std::string SubscriptionGroup;

    friend bool operator==(const SiteRecord&, const SiteRecord&) = default;
};

using SiteRecordMap = std::map<SiteID, SiteRecord>;

// Fills the map (entries present are updated, others left as they are), with
// deleted sites only when asked. NotANumeral or NumeralTooLarge for a site
// name whose decoration is no 32-bit numeral.
void GetSites(DatabaseConnection& connection, SiteRecordMap& sites, bool includeDeleted);

// The sites visible to every operator, and the operators who see each other
// visible site. Both containers are cleared first.
void GetExternalSiteVisibility(DatabaseConnection& connection, std::set<SiteID>& visibleToAll,
                               std::map<SiteID, std::set<std::string>>& visibleToUsers);

// Admin fields: their contents as stored. GetAdminField (DatabaseIdentity.h)
// raises NoSuchAdminFieldException for a missing field.
void SaveAdminFieldToFile(DatabaseConnection& connection, const std::string& fieldName, const FileLocation& file);
// The fields whose names begin "Z:", under the rest of the name.
std::map<std::string, std::string> GetPrefixedAdminFields(DatabaseConnection& connection);
