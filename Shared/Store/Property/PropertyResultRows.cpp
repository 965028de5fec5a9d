/*
 * Turns result set keys into log text and gives data sources a default way to load several
 * computers.
 */
#include "Store/Property/PropertyResultRows.h"

#include <sstream>

// Property {3, 4, 1} gives "(3 4 1)" and computer 77 gives "77".
std::string DescribeResultSetKey(const ResultSetKey& key) {
    std::ostringstream text;
    if (const RetrievedPropertyID* property = std::get_if<RetrievedPropertyID>(&key))
        text << "(" << property->SiteID << " " << property->AnalysisID << " " << property->PropertyID << ")";
    else
        text << std::get<ComputerID>(key);
    return text.str();
}

// An empty set loads nothing.
void PropertyResultDataSource::LoadComputerResults(const std::set<ComputerID>& computers,
                                                   PropertyResultReceiver& receiver) {
    for (ComputerID computer : computers) LoadResultSet(ResultSetKey(computer), receiver);
}
