#pragma once
// Custom sites: the sites (CUSTOM_SITES), their readers and their writers
// with the certificates that authorize them on each server. Only live rows
// count: deleted rows, and reader and writer rows of deleted users, are
// left out. Maps are keyed by custom site and user name without regard to
// letter case.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Objects/CustomSiteName.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/Time/ZonedTime.h"

struct CustomSite {
    CustomSiteName Name;
    // Empty when the creator is unknown or deleted.
    std::string CreatorUserName;
    ZonedTime CreationDate;
    bool IsGloballyReadable = false;
    std::string Description;
};

// One writer grant of one user on one server.
struct CustomSiteWriter {
    bool IsOwner = false;
    std::optional<std::int32_t> AuthorizingMasterOperatorID;
    std::optional<std::int32_t> AuthorizingOwnerID;
    std::string Certificate;
    std::string SupportingCerts;

    bool operator==(const CustomSiteWriter&) const = default;
};

// All grants of one user on one site, by server.
struct CustomSiteWriterEntry {
    CustomSiteName Site;
    std::string UserName;
    std::map<std::int32_t, CustomSiteWriter> Grants;
};

using UserNameSet = std::set<std::string, UserNameLess>;
using CustomSiteMap = std::map<CustomSiteName, CustomSite, CustomSiteNameLess>;
using CustomSiteReaderMap = std::map<CustomSiteName, UserNameSet, CustomSiteNameLess>;
using CustomSiteWriterMap =
    std::map<CustomSiteName, std::map<std::string, CustomSiteWriterEntry, UserNameLess>, CustomSiteNameLess>;

// Each empties its map and fills it; a later row of a site already read
// replaces it (sites), a user already listed is kept once in the first
// spelling (readers), the first grant of a user on a server stays (writers).
void FetchCustomSites(CustomSiteMap& sites, DatabaseConnection& connection);
void FetchCustomSiteReaders(CustomSiteReaderMap& readers, DatabaseConnection& connection);
void FetchCustomSiteWriters(CustomSiteWriterMap& writers, DatabaseConnection& connection);

// The administration tool's writes: a custom site (made, or the one of that
// name changed and made live again), a writer's grant of this server (made or
// renewed), and the deletion of every grant of a user in a site.
void WriteCustomSite(DatabaseConnection& connection, const std::string& siteName, std::int32_t creatorUserID,
                     const ZonedTime& creationDate, bool isGloballyReadable, const std::string& description);
void InsertCustomSiteWriter(DatabaseConnection& connection, const std::string& siteName, std::int32_t userID,
                            bool isOwner, std::optional<std::int32_t> authorizingMasterOperatorID,
                            std::optional<std::int32_t> authorizingOwnerID, X509* certificate,
                            const AutoX509Stack& supportingCertificates);
void DeleteCustomSiteWriter(DatabaseConnection& connection, const std::string& siteName, std::int32_t userID);
