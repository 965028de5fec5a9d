#pragma once
// One retrieved property's values over the computers a user may see: one
// value list per computer (computers without a result, or whose analysis
// result does not count, as "<not reported>"), the reserved "Client
// Administrators" values merged with the master operators, the values
// counted once per computer without regard to ASCII case, and the counts as
// a table of value, count and percentage sorted by the page's order.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Data/StoreWalks/RetrievedPropertySelector.h"

class RetrievedPropertyResult;
class WebReportsDataContext;

// One computer's values as the pages carry them: an error flag (the error
// text is not a value) and the values.
ResultCell MakeResultCell(const RetrievedPropertyResult& result);

// The property results are read at once on the page's thread when a
// session has not loaded them yet, so a page shows them the first time.
inline constexpr std::uint32_t kPagePropertyFetch = ResultLoadFlags::LoadAtOnce | ResultLoadFlags::LoadProperty;
inline constexpr std::uint32_t kPageComputerFetch = ResultLoadFlags::LoadAtOnce | ResultLoadFlags::LoadComputer;

// Whether a computer's result of the selector counts: always for a selector
// that is not an analysis's property; for an analysis's property only where
// the analysis, or one of its activations, is relevant on the computer.
bool IsPropertyResultCounted(WebReportsDataContext& context, const RetrievedPropertySelector& selector,
                             std::int32_t databaseID, ComputerID computer);

// For the property "client administrators" (ASCII case ignored) the values
// and the database's master operators, sorted, once each, never an error;
// any other property's values unchanged.
ResultCell ExpandClientAdministrators(WebReportsDataContext& context, std::int32_t databaseID,
                                      std::string_view propertyName, const ResultCell& result);

// One value list per computer the user may see: the counted results in the
// walk's order, then one "<not reported>" list per remaining computer (for
// "client administrators" the master operators of all databases instead).
void GetPropertyValueLists(WebReportsDataContext& context, const RetrievedPropertySelector& selector,
                           std::vector<ResultCell>& lists);

// Counts by value without regard to ASCII case; the display text is the
// spelling counted first.
struct ValueCount {
    std::string text;
    std::uint32_t count = 0;
};
using ValueCountMap = std::unordered_map<std::string, ValueCount>;

void CountValue(const std::string& value, ValueCountMap& counts);
// An error result counts "<error>", one without values "<none>"; true when
// it was one of these.
bool CountErrorOrNone(const ResultCell& result, ValueCountMap& counts);
// Each result's values, each exact text once per result.
void CountPropertyValues(const std::vector<ResultCell>& results, ValueCountMap& counts);

// A table of texts: the headings and the body rows.
struct TextTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};
// The value, "Count" and "Percent" ("%.02f%%" of the computers) per
// distinct value, stably sorted by the order's keys (positions 0 to 2 are
// the cells).
void BuildValueCountTable(const std::string& title, const std::vector<ResultCell>& results,
                          const ColumnSortOrder& order, TextTable& table);
