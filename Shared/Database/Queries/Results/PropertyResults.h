#pragma once
// Retrieved-property results (QUESTIONRESULTS, texts over 7936 characters in
// LONGQUESTIONRESULTS), streamed to a receiver: all results of one property
// or one computer, the results changed in a range for a set of watched
// properties and computers, and the mapping of the action site's question
// objects to the properties they stand for. User 0, or a master user, sees
// every computer; another user the computers it may administer. Excluded
// properties and deleted computers are left out.

#include <sql.h>

#include <cstdint>
#include <set>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "Sharewell/Base/ConstData.h"

class ODBCStatement;

struct PropertyResultRow {
    std::int32_t SiteID = 0;
    std::int32_t AnalysisID = 0;
    std::int32_t PropertyID = 0;
    std::int32_t ComputerID = 0;
    std::int32_t ResultsCount = 0;
    bool IsFailure = false;
    bool IsPlural = false;
    // Valid during the call only.
    ConstData ResultsText;
};

class PropertyResultRowReceiver {
public:
    virtual ~PropertyResultRowReceiver();
    virtual void BeginRows() {}
    virtual void ReceiveRow(const PropertyResultRow& row) = 0;
    virtual void EndRows() {}
};

// A property, or a computer.
using PropertyResultKey = std::variant<RetrievedPropertyID, ComputerID>;

// Reads the result set of a statement just executed: rows with their text
// first, then the rows whose text is long, each fetched after the result set
// is closed (UnexpectedResultsException for two long texts; a long text gone
// meanwhile is reported as a failed requirement and its row dropped).
void GetPropertyResults(SQLHDBC connection, ODBCStatement& statement, PropertyResultRowReceiver& receiver);

void GetPropertyResultsOf(SQLHDBC connection, std::int32_t userID, PropertyResultRowReceiver& receiver,
                          const PropertyResultKey& key);
void GetPropertyResultsOfComputers(SQLHDBC connection, std::int32_t userID, PropertyResultRowReceiver& receiver,
                                   const std::set<ComputerID>& computers);
// The results changed from RowVersionRangeStart(last) to the caller's mark
// whose property or computer is among the keys (kept in this session's
// temporary tables). Nothing at all is run for no keys.
void GetChangedPropertyResults(SQLHDBC connection, std::int32_t userID, PropertyResultRowReceiver& receiver,
                               std::uint64_t lastSequence, std::uint64_t upperBound,
                               const std::vector<PropertyResultKey>& keys);

// Question object ID of the action site to the property it stands for.
using ActionSitePropertyMap = std::unordered_map<std::int32_t, RetrievedPropertyID>;

// Adds or updates the mappings of the question objects changed from the
// last sequence itself (inclusive) to the committed mark, under the action
// site's shared lock, and stores the mark in `lastSequence`.
void GetActionSitePropertyMappings(SQLHDBC connection, ActionSitePropertyMap& mappings, std::uint64_t& lastSequence);
