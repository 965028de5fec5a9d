/*
 * Reads site records, the visibility of external sites and the admin fields. GetSites works in two
 * passes, first the site rows and then the patchel counts matched to them by name, and it updates
 * the caller's map without emptying it, whereas the visibility read clears its results first. The
 * other admin field reads build on simpler ones: the prefixed fields are filtered from the full
 * list, and saving to a file goes through GetAdminField.
 */
#include "Database/Queries/Sites/SiteReads.h"

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectRows.h"
#include "Database/Queries/Sites/SiteReadsInternal.h"
#include "Sharewell/Files/WholeFiles.h"

void GetSites(DatabaseConnection& connection, SiteRecordMap& sites, bool includeDeleted) {
    const SQLHDBC handle = connection.GetODBCHandle();
    {
        // The inner block ends this statement and its reader before the second query runs on the
        // same connection.
        ODBCStatement statement(handle);
        std::string query =
            "select Sitename, UndecoratedSitename, SiteID, coalesce( OldSiteID, SiteID ), SiteURL, ModificationTime, "
            "IsDeleted, Masthead, SubscribeSMIME, UnsubscribeSMIME, SubscriptionGroup \nfrom SITENAMEMAP ";
        if (!includeDeleted) query += "where IsDeleted = 0";
        statement.ExecuteDirect(query);
        ODBCColumnReader columns(statement);
        while (columns.Fetch()) {
            const std::string sitename = MemoryText(columns.Text());
            std::string undecorated = MemoryText(columns.Text());
            // The site ID is the map key but the third column, so the two names before it are read
            // into locals first.
            SiteRecord& site = sites[columns.Integer()];
            site.OldSiteID = columns.Integer();
            site.UndecoratedName = std::move(undecorated);
            const std::uint32_t decoration = SplitDecoratedSiteName(ConstData(sitename)).second;
            // Both suffixes start at the site's own number and the count at zero, so that results
            // of an earlier call on the same map don't affect the second pass.
            site.ContentNameSuffix = decoration;
            site.NameSuffix = decoration;
            site.PatchelCount = 0;
            site.SiteURL = MemoryText(columns.Text());
            site.ModificationTime = Instant::FromZonedTime(ConvertFromSQLTimeStamp(columns.Timestamp()));
            site.IsDeleted = columns.SmallInteger() != 0;
            site.Masthead = columns.OptionalText().value_or(std::string());
            site.SubscribeSMIME = columns.OptionalText().value_or(std::string());
            site.UnsubscribeSMIME = columns.OptionalText().value_or(std::string());
            site.SubscriptionGroup = columns.OptionalBytes().value_or(std::string());
        }
    }
    ODBCStatement statement(handle);
    statement.ExecuteDirect(
        "select Sitename, COUNT(*) as Count from EXTERNAL_OBJECT_DEFS \nWHERE IsPatchel = 1 \nGROUP BY Sitename\n");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        const auto [undecorated, decoration] = SplitDecoratedSiteName(ConstData(MemoryText(columns.Text())));
        const std::int64_t count = columns.BigInteger();
        for (auto& [id, site] : sites) {
            // Keeps the count of the highest suffix that is not below the site's own, whatever
            // order the rows come in. For a site with suffix 3, a row with suffix 2 is skipped,
            // one with 3 sets the count, and one with 4 would replace it and raise
            // ContentNameSuffix to 4.
            if (site.UndecoratedName != undecorated || site.ContentNameSuffix > decoration) continue;
            site.ContentNameSuffix = decoration;
            site.PatchelCount = static_cast<std::uint32_t>(count);
        }
    }
}

void GetExternalSiteVisibility(DatabaseConnection& connection, std::set<SiteID>& visibleToAll,
                               std::map<SiteID, std::set<std::string>>& visibleToUsers) {
    visibleToAll.clear();
    visibleToUsers.clear();
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect(
        "select SiteID, Username, AllOperators \nfrom EXTERNAL_SITE_VISIBILITY where IsVisible = 1");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        const SiteID site = columns.Integer();
        // Read even when the row applies to all operators, because the flag comes after it in the
        // select list; the name is then ignored.
        std::string user = MemoryText(columns.OptionalText());
        if (columns.SmallInteger() != 0) {
            visibleToAll.insert(site);
        } else {
            visibleToUsers[site].insert(std::move(user));
        }
    }
}

void SaveAdminFieldToFile(DatabaseConnection& connection, const std::string& fieldName, const FileLocation& file) {
    // The field is fetched before the write begins, so a missing field throws without the file
    // being touched.
    WriteBytesToFile(ConstData(GetAdminField(connection, fieldName)), file);
}

std::map<std::string, std::string> GetAllAdminFields(DatabaseConnection& connection) {
    std::map<std::string, std::string> fields;
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect("select FieldName, FieldContents from ADMINFIELDS");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        std::string name = columns.Text();
        fields[std::move(name)] = columns.OptionalText().value_or(std::string());
    }
    return fields;
}

std::map<std::string, std::string> GetPrefixedAdminFields(DatabaseConnection& connection) {
    std::map<std::string, std::string> prefixed;
    for (auto& [name, contents] : GetAllAdminFields(connection)) {
        // Comparing at most two characters is fine for shorter names: "Z" or an empty name simply
        // differs. A name of exactly "Z:" gives an empty key.
        if (name.compare(0, 2, "Z:") == 0) prefixed[name.substr(2)] = contents;
    }
    return prefixed;
}
