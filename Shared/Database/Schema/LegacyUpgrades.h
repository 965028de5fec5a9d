#pragma once
// The migrations from the older schema versions "Viravoziri 1.58",
// "Viravoziri 1.67" and "Viravoziri 1.96", one function per operation of the
// upgrade chain (DatabaseUpgrade.h runs them in order, each in a transaction
// of its own). They move the rows of the old tables into the current ones:
// site identifiers become the mastheads' site IDs, results are keyed by site,
// analysis and property, the action site's objects move into ACTION_DEFS and
// LOCAL_OBJECT_DEFS, the certificates the old action site kept as files go
// into the certificate tables, and the replication columns are filled.
//
// A table that changes shape is built anew from the current schema's own
// definition (with its keys, indexes, grants and row-version trigger) and
// its rows are copied across, so that every upgraded table has exactly the
// shape of a new database's. The tables of version 1.67 that the later steps
// still change have their shapes of that version in sql/Legacy167Tables.sql.

#include <string>

#include "Database/Interface/DatabaseConnection.h"

// Step names as the chain reports them.
namespace LegacyUpgrade {

// ---- 1.58 only ----
void SwapStatisticalBinTimes(DatabaseConnection& connection);
void RekeyComputerAdministrators(DatabaseConnection& connection);
// UpgradeFrom158 in its sections, each a step of its own.
void UpgradeOperators158(DatabaseConnection& connection);
void RetireApprovalScheme158(DatabaseConnection& connection);
void UpgradeDBInfo158(DatabaseConnection& connection);
void UpgradeSites158(DatabaseConnection& connection);
void UpgradeComputersAndResults158(DatabaseConnection& connection);
void MapProperties158(DatabaseConnection& connection);
void UpgradePropertyResults158(DatabaseConnection& connection);
void UpgradeObjectTables158(DatabaseConnection& connection);
void UpgradeCommentsAndVisibility158(DatabaseConnection& connection);
void UpgradeUnmanagedAssets158(DatabaseConnection& connection);
void UpgradePresetsAdminFieldsAndCustomSites158(DatabaseConnection& connection);
void ImportCertificateStores158(DatabaseConnection& connection);
void CleanUpActionSite158(DatabaseConnection& connection);

// ---- 1.58 and 1.67 ----
void AddSubscriptionColumns(DatabaseConnection& connection);
void ConvertActionSiteObjects(DatabaseConnection& connection);
void AddStatisticsReplicationColumns(DatabaseConnection& connection);
void RekeyObjectDefs(DatabaseConnection& connection);
void UpgradeAdministratorsAndDBInfo(DatabaseConnection& connection);
void AddGraphViewReplicationColumns(DatabaseConnection& connection);
void RekeyObjectDefsFinal(DatabaseConnection& connection);

// ---- every older version ----
void UpgradeResultsKeys(DatabaseConnection& connection);
void RetireGroupMemberActionFlags(DatabaseConnection& connection);

}  // namespace LegacyUpgrade
