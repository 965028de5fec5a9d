/*
 * Reads property results from stored procedures and passes them to a receiver, with one shared
 * loop that sends rows with a text at once and looks up the long texts afterwards. The entry
 * points differ only in how they choose rows: by one property or computer, by a set of computers,
 * or by a row-version range against keys placed in temporary tables of the session. Those tables
 * tie the adding of keys and the final query to the same connection. Separately, the mapping read
 * fills a map from question objects to properties and moves the caller's sequence forward once it
 * has succeeded.
 */
#include "Database/Queries/Results/PropertyResults.h"

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Locks/SiteLockTransaction.h"
#include "Database/Objects/SiteNames.h"
#include "Database/RowVersion/RowVersionColumns.h"
#include "Sharewell/Log/RequirementCheck.h"

namespace {

// Temporary tables last as long as the session, so those of an earlier call are dropped first;
// otherwise CREATE would fail or old keys would still count. The pg_temp prefix keeps DROP away
// from a permanent table of the same name.
const char kTemporaryTables[] =
    "DROP TABLE IF EXISTS pg_temp.PROPERTY_RESULTS_PROPERTIES; "
    "DROP TABLE IF EXISTS pg_temp.PROPERTY_RESULTS_COMPUTERS; "
    "CREATE TEMP TABLE PROPERTY_RESULTS_PROPERTIES ( SiteID int, AnalysisID int, PropertyID int, "
    "PRIMARY KEY (SiteID, AnalysisID, PropertyID) ); "
    "CREATE TEMP TABLE PROPERTY_RESULTS_COMPUTERS ( ComputerID int, PRIMARY KEY (ComputerID) )";

// The mapping of question objects to the properties they stand for.
const char kMappings[] =
    "SELECT P.ID, S.SiteID, \n"
    "       CAST( fn_ExtractField( 'SourceTemplateID', 0, P.Fields ) AS integer) AS AnalysisID, \n"
    "       CAST( fn_ExtractField( 'SourceQuestionID', 0, P.Fields ) AS integer) AS PropertyID \n"
    "FROM LOCAL_OBJECT_DEFS P, VERSIONS V, SITENAMEMAP S \n"
    "WHERE V.Sitename = 'ActionSite' \n"
    "AND P.ID = V.ID \n"
    "AND P.Version = V.LatestVersion \n"
    "AND P.ContentType = 5 \n"
    "AND P.ParentID = 0 \n"
    "AND CAST(fn_ExtractField( 'SourceSiteID', 0, P.Fields ) AS bigint) = S.OldSiteID \n"
    "AND fn_ExtractField( 'SourceTemplateID', 0, P.Fields ) IS NOT NULL \n"
    "AND fn_ExtractField( 'SourceQuestionID', 0, P.Fields ) IS NOT NULL \n"
    "AND P.Sequence between ? and ? \n"
    "union \n"
    "select P.ID, S.SiteID, P.ID as AnalysisID, 1 as PropertyID \n"
    "from LOCAL_OBJECT_DEFS P, VERSIONS V, SITENAMEMAP S \n"
    "where S.Sitename = 'ActionSite' and V.Sitename = S.Sitename \n"
    "  and P.ID = V.ID \n"
    "  and P.Version = V.LatestVersion \n"
    "  and P.ContentType = 5 \n"
    "  and coalesce( fn_ExtractField( 'IsPropertyOverride', 0, P.Fields ), 'No' ) != 'Yes' \n"
    "  and P.Sequence between ? and ? \n";

}  // namespace

PropertyResultRowReceiver::~PropertyResultRowReceiver() = default;

void GetPropertyResults(SQLHDBC connection, ODBCStatement& statement, PropertyResultRowReceiver& receiver) {
    // Rows whose text is NULL in the result set, kept until that set is closed.
    std::vector<PropertyResultRow> deferred;
    {
        ODBCColumnReader columns(statement);
        PropertyResultRow row;
        while (columns.Fetch()) {
            row.SiteID = columns.Integer();
            row.AnalysisID = columns.Integer();
            row.PropertyID = columns.Integer();
            row.ComputerID = columns.Integer();
            row.ResultsCount = columns.Integer();
            row.IsFailure = columns.SmallInteger() != 0;
            row.IsPlural = columns.SmallInteger() != 0;
            const std::optional<std::string> text = columns.OptionalText();
            if (!text) {
                // The copy has no usable text yet; the lookup below sets it before the receiver
                // sees the row.
                deferred.push_back(row);
                continue;
            }
            // Refers to the local string of this pass of the loop, which is gone once the next row
            // is read.
            row.ResultsText = ConstData(*text);
            receiver.ReceiveRow(row);
        }
    }
    // The statement is the caller's; its result set is finished here, before other statements run
    // on the same connection.
    statement.CloseCursor();
    statement.ResetParameters();
    for (PropertyResultRow& row : deferred) {
        ODBCStatement lookup(connection);
        ODBCParameters parameters(lookup);
        parameters.Integer(row.SiteID);
        parameters.Integer(row.AnalysisID);
        parameters.Integer(row.PropertyID);
        parameters.Integer(row.ComputerID);
        lookup.ExecuteDirect("{call fetch_longquestionresult(?,?,?,?)}");
        ODBCColumnReader columns(lookup);
        // The long text is read by a later statement than its row, so it may have been deleted in
        // between. Only this row is skipped; the remaining ones are still delivered.
        if (!columns.Fetch()) {
            REQUIREMENT(false);
            continue;
        }
        // A NULL in the long table is delivered as an empty text.
        const std::string text = columns.OptionalText().value_or(std::string());
        // Checked before delivery, so a row with two long texts does not reach the receiver,
        // though the rows before it already have.
        if (columns.Fetch()) throw UnexpectedResultsException();
        row.ResultsText = ConstData(text);
        receiver.ReceiveRow(row);
    }
}

void GetPropertyResultsOf(SQLHDBC connection, std::int32_t userID, PropertyResultRowReceiver& receiver,
                          const PropertyResultKey& key) {
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    // The key has just two alternatives, so whatever is not a property is a computer. The user is
    // the last parameter in both procedures.
    if (const RetrievedPropertyID* property = std::get_if<RetrievedPropertyID>(&key)) {
        parameters.Integer(property->SiteID);
        parameters.Integer(property->AnalysisID);
        parameters.Integer(property->PropertyID);
        parameters.Integer(userID);
        statement.ExecuteDirect("{call fetch_propertyResultsOfProperty( ?, ?, ?, ? )}");
    } else {
        parameters.Integer(static_cast<std::int32_t>(std::get<ComputerID>(key)));
        parameters.Integer(userID);
        statement.ExecuteDirect("{call fetch_propertyResultsOfComputer( ?, ? )}");
    }
    GetPropertyResults(connection, statement, receiver);
}

void GetPropertyResultsOfComputers(SQLHDBC connection, std::int32_t userID, PropertyResultRowReceiver& receiver,
                                   const std::set<ComputerID>& computers) {
    // Each computer is a complete read of its own, so its long texts come after its other rows but
    // before the next computer's.
    for (ComputerID computer : computers) GetPropertyResultsOf(connection, userID, receiver, computer);
}

void GetChangedPropertyResults(SQLHDBC connection, std::int32_t userID, PropertyResultRowReceiver& receiver,
                               std::uint64_t lastSequence, std::uint64_t upperBound,
                               const std::vector<PropertyResultKey>& keys) {
    if (keys.empty()) return;
    // Must come before the keys are added, as it also empties the tables of the previous call's
    // keys.
    ExecuteSQLStatement(connection, kTemporaryTables);
    for (const PropertyResultKey& key : keys) {
        ODBCStatement statement(connection);
        ODBCParameters parameters(statement);
        if (const RetrievedPropertyID* property = std::get_if<RetrievedPropertyID>(&key)) {
            parameters.Integer(property->SiteID);
            parameters.Integer(property->AnalysisID);
            parameters.Integer(property->PropertyID);
            statement.ExecuteDirect("{call addSessionPropertyResultsProperty( ?, ?, ? )}");
        } else {
            parameters.Integer(static_cast<std::int32_t>(std::get<ComputerID>(key)));
            statement.ExecuteDirect("{call addSessionPropertyResultsComputer( ? )}");
        }
    }
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    // The range fills the first two placeholders and the user the third. The keys are not passed,
    // as the procedure finds them in the session's tables.
    BindRowVersionRange(parameters, RowVersionRangeStart(lastSequence), upperBound);
    parameters.Integer(userID);
    statement.ExecuteDirect("{call fetch_propertyResultsChanges( ?, ?, ? )}");
    GetPropertyResults(connection, statement, receiver);
}

void GetActionSitePropertyMappings(SQLHDBC connection, ActionSitePropertyMap& mappings, std::uint64_t& lastSequence) {
    // Taken before the mark is read, so the mark and the query both fall under the same lock.
    SiteLockTransaction lock(connection, kActionSiteName);
    const std::uint64_t upper = static_cast<std::uint64_t>(GetDatabaseTimestamp(connection));
    {
        ODBCStatement statement(connection);
        ODBCParameters parameters(statement);
        // Bound twice because each half of the union has its own pair of placeholders. The range
        // starts at the last sequence itself, so a row on the boundary may be read again, which
        // only writes the same entry once more.
        BindRowVersionRange(parameters, lastSequence, upper);
        BindRowVersionRange(parameters, lastSequence, upper);
        // The first half maps an object that names a source site, template and question to that
        // property, finding the site by its old ID. The second maps an object of the action site
        // to itself as property 1, unless it is marked as an override.
        statement.ExecuteDirect(kMappings);
        ODBCColumnReader columns(statement);
        while (columns.Fetch()) {
            const std::int32_t object = columns.Integer();
            // Creates the entry or overwrites the one there; nothing here removes entries.
            RetrievedPropertyID& property = mappings[object];
            property.SiteID = columns.Integer();
            property.AnalysisID = columns.Integer();
            property.PropertyID = columns.Integer();
        }
    }
    lock.End();
    // Set last, so that after an exception the caller still has the old sequence and can read the
    // same range again.
    lastSequence = upper;
}
