/*
 * Loads custom sites, their readers and their writers into maps, and stores sites and writer
 * grants through stored procedures and one update. The three fetches share a pattern: empty the
 * map, run a fixed select, then take each row's columns one after another. The column reader gets
 * no column numbers, so its calls must follow the order of the select list, just as parameters
 * must be bound in the order of the question marks. Site names pass through MemoryText on the way
 * in and DatabaseText on the way out, while certificate text is handed over unconverted.
 */
#include "Database/Queries/Sites/CustomSites.h"

#include <utility>
#include <vector>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Queries/Objects/ObjectRows.h"
#include "Database/Queries/Sites/CustomSitesInternal.h"
#include "Sharewell/OpenSSL/Base64LineEncoding.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/DERSet.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"

void FetchCustomSites(CustomSiteMap& sites, DatabaseConnection& connection) {
    sites.clear();
    ODBCStatement statement(connection.GetODBCHandle());
    // The test for a live creator sits in the join condition, so a site whose creator is deleted
    // still comes back, with a NULL user name. Moved to the where clause, it would drop such
    // sites.
    statement.ExecuteDirect(
        "select CS.Sitename, U.Username, CS.CreationDate, CS.IsGloballyReadable, CS.SiteDescription \n"
        "from CUSTOM_SITES CS LEFT OUTER JOIN USERINFO U on ( CS.CreatorUserID = U.UserID and U.IsDeleted = 0 )"
        "where CS.IsDeleted = 0");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        CustomSite site;
        site.Name.Assign(MemoryText(columns.Text()));
        site.CreatorUserName = MemoryText(columns.OptionalText());
        site.CreationDate = ConvertFromSQLTimeStamp(columns.Timestamp());
        site.IsGloballyReadable = columns.SmallInteger() != 0;
        site.Description = MemoryText(columns.OptionalText());
        // The key is copied first because the record is moved from in the next call, and its name
        // must not be read after that.
        const CustomSiteName key = site.Name;
        // When two rows have names that differ in letter case alone, the record is replaced but
        // the map keeps the key of the first row, so key and Name can then differ in spelling.
        sites.insert_or_assign(key, std::move(site));
    }
}

void FetchCustomSiteReaders(CustomSiteReaderMap& readers, DatabaseConnection& connection) {
    readers.clear();
    ODBCStatement statement(connection.GetODBCHandle());
    // The inner join drops readers whose user is deleted. A site left without readers gets no
    // entry in the map at all.
    statement.ExecuteDirect(
        "select CSR.Sitename, U.Username \n"
        "from CUSTOM_SITE_READERS CSR INNER JOIN USERINFO U on (CSR.UserID = U.UserID and U.IsDeleted = 0 )"
        "where CSR.IsDeleted = 0");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        const CustomSiteName site(MemoryText(columns.Text()));
        readers[site].insert(MemoryText(columns.OptionalText()));
    }
}

void FetchCustomSiteWriters(CustomSiteWriterMap& writers, DatabaseConnection& connection) {
    writers.clear();
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect(
        "select  CSW.Sitename,  \n        U.Username,  \n        CSW.IsOwner,  \n"
        "        CSW.AuthorizingMasterOperatorID,  \n        CSW.AuthorizingOwnerID, \n\t\t CSW.ServerID, \n"
        "        CSW.Certificate, \n        CSW.SupportingCerts \nfrom    CUSTOM_SITE_WRITERS CSW  \n"
        "        INNER JOIN USERINFO U \n        on ( CSW.UserID = U.UserID and U.IsDeleted = 0 ) \n"
        "where   CSW.IsDeleted = 0 \n");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        const CustomSiteName site(MemoryText(columns.Text()));
        const std::string user = MemoryText(columns.OptionalText());
        // The grant is filled completely before the maps are touched, since the server number, its
        // key, comes in the middle of the select list.
        CustomSiteWriter grant;
        grant.IsOwner = columns.SmallInteger() != 0;
        grant.AuthorizingMasterOperatorID = columns.OptionalInteger();
        grant.AuthorizingOwnerID = columns.OptionalInteger();
        const std::int32_t server = columns.SmallInteger();
        grant.Certificate = columns.OptionalText().value_or(std::string());
        grant.SupportingCerts = columns.OptionalText().value_or(std::string());
        auto& users = writers[site];
        auto entry = users.find(user);
        // The entry takes the site and user spelling of the first row met; rows that differ in
        // case alone, or come from other servers, add to its grants.
        if (entry == users.end()) entry = users.emplace(user, CustomSiteWriterEntry{site, user, {}}).first;
        // A second row for the same server leaves the stored grant as it is.
        entry->second.Grants.try_emplace(server, std::move(grant));
    }
}

void WriteCustomSite(DatabaseConnection& connection, const std::string& siteName, std::int32_t creatorUserID,
                     const ZonedTime& creationDate, bool isGloballyReadable, const std::string& description) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(DatabaseText(siteName), 32);
    parameters.Integer(creatorUserID);
    parameters.Timestamp(creationDate);
    parameters.SmallInteger(static_cast<std::int16_t>(isGloballyReadable ? 1 : 0));
    parameters.LongText(description);
    parameters.SmallInteger(static_cast<std::int16_t>(0));
    statement.ExecuteDirect("{ call update_custom_sites( ?, ?, ?, ?, ?, ? ) }");
}

void InsertCustomSiteWriter(DatabaseConnection& connection, const std::string& siteName, std::int32_t userID,
                            bool isOwner, std::optional<std::int32_t> authorizingMasterOperatorID,
                            std::optional<std::int32_t> authorizingOwnerID, X509* certificate,
                            const AutoX509Stack& supportingCertificates) {
    OpenSSLInitializer::Instance();
    // Both encodings are made before the statement exists, so an exception from either leaves the
    // database untouched.
    const std::string pem = EncodeX509PEM(certificate);
    const std::string supporting = EncodeSupportingCertificates(supportingCertificates);
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(DatabaseText(siteName), 32);
    parameters.Integer(userID);
    parameters.SmallInteger(static_cast<std::int16_t>(isOwner ? 1 : 0));
    parameters.Integer(authorizingMasterOperatorID);
    parameters.Integer(authorizingOwnerID);
    parameters.LongText(pem);
    parameters.LongText(supporting);
    statement.ExecuteDirect("{ call insert_custom_site_writers( ?, ?, ?, ?, ?, ?, ? ) }");
}

// Marks rows as deleted instead of removing them, and raises their ManyVersion. The condition
// names no server, so the user's grants from all servers in that site go together.
void DeleteCustomSiteWriter(DatabaseConnection& connection, const std::string& siteName, std::int32_t userID) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(DatabaseText(siteName), 32);
    parameters.Integer(userID);
    statement.ExecuteDirect(
        "update CUSTOM_SITE_WRITERS \nset IsDeleted\t\t= 1, \n\t ManyVersion\t= fn_IncrementManyVersion( ManyVersion "
        "), "
        "\n\t OriginServerID = NULL, \n\t OriginSequence = NULL \nwhere Sitename = ? \n  and UserID\t= ? ");
}

std::string EncodeSupportingCertificates(const AutoX509Stack& certificates) {
    std::vector<std::string> encodings;
    for (std::size_t i = 0; i < certificates.Size(); ++i) encodings.push_back(EncodeX509DER(certificates.At(i)));
    // The tag byte 0xA1 is 0x80 (context-specific) plus 0x20 (constructed) plus tag number 1. It
    // stands in place of the ordinary SET tag 0x31.
    return EncodeBase64Lines(EncodeDERSet(0xA1, std::move(encodings)));
}
