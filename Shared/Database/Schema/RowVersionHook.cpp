/*
 * Answers by name whether a table is one of those with a row version column, and attaches the row
 * version scheme to a table. The two work apart: attaching does not consult the list.
 */
#include "Database/Schema/RowVersionHook.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "Database/RowVersion/RowVersionScheme.h"

namespace {

std::string ToUpper(std::string text) {
    // toupper is undefined for negative values other than EOF, so each byte goes through unsigned
    // char first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

bool HasRowVersionColumn(const std::string& tableName) {
    // Built once, at the first call. Entries must be in upper case, since the name is converted
    // before the lookup: "Computers" is found as "COMPUTERS", while "DBINFO" gives false. A table
    // not listed is reported as having no row version column.
    static const std::set<std::string> tables = {
        "BLOBFIELDS",
        "ACTION_DEFS",
        "LOCAL_OBJECT_DEFS",
        "EXTERNAL_OBJECT_DEFS",
        "SITENAMEMAP",
        "USERINFO",
        "CUSTOM_SITES",
        "CUSTOM_SITE_READERS",
        "CUSTOM_SITE_WRITERS",
        "EXTERNAL_SITE_VISIBILITY",
        "ACTIONPRESETS",
        "NAMEDFILTERS",
        "DASHBOARDDATA",
        "VISUALIZATIONPRESETS",
        "ACTION_FLAGS",
        "ADMINFIELDS",
        "COMPUTER_ADMINISTRATORS",
        "COMPUTERS",
        "ACTIONRESULTS",
        "PATCHELRESULTS",
        "QUESTIONRESULTS",
        "PROPERTY_RESULTS_EXCLUSIONS",
        "ACTION_COMMENTS",
        "COMPUTER_COMMENTS",
        "PATCHEL_COMMENTS",
        "PATCHEL_VISIBILITY",
        "USER_PATCHEL_VISIBILITY",
        "UNMANAGEDASSET_SOURCES",
        "UNMANAGEDASSET_ASSETS",
        "UNMANAGEDASSET_FIELDS_TYPES",
        "UNMANAGEDASSET_FIELDS",
        "STATISTICAL_SAMPLES",
        "STATISTICAL_BINS",
        "CERTIFICATES",
        "SITE_SUPPORTING_CERTIFICATES",
        "REPLICATION_SERVERS",
        "REPLICATION_EDGE_WEIGHTS",
        "REPLICATION_EDGE_CONNECTIVITY",
        "REPLICATION_GRAPH_VIEW_SETTINGS",
        "REPLICATION_GRAPH_VIEW_NODES",
    };
    return tables.count(ToUpper(tableName)) != 0;
}

void AttachRowVersionScheme(DatabaseConnection& connection, const std::string& tableName) {
    AttachRowVersion(connection.GetODBCHandle(), tableName);
}
