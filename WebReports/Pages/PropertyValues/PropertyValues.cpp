/*
 * Turns stored property results into one value list per computer, and such lists into a sorted
 * table of counts. GetPropertyValueLists walks the results, drops those IsPropertyResultCounted
 * rejects, converts the rest with MakeResultCell and ExpandClientAdministrators, and then pads the
 * list for computers it has not seen. BuildValueCountTable takes finished lists, so it needs no
 * data context: CountPropertyValues fills a map keyed by lower-case text, and the map's entries
 * become rows that are sorted last.
 */
#include "WebReports/Pages/PropertyValues/PropertyValues.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <unordered_set>

#include "Sharewell/Base/TextCompare.h"
#include "Store/Analysis/AnalysisStore.h"
#include "Store/Property/RetrievedPropertyResult.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/AnalysisCursors.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"

namespace {

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsClientAdministrators(std::string_view name) {
    return EqualsIgnoringCase(ConstData(name), ConstData("client administrators"));
}

}  // namespace

ResultCell MakeResultCell(const RetrievedPropertyResult& result) {
    ResultCell cell;
    cell.error = result.IsFailure();
    std::size_t count = result.GetValueCount();
    // A failing result carries its error text as the last value, so that one is left out: a
    // failure with one value gives an empty cell with the error flag set.
    if (cell.error && count > 0) --count;
    cell.values.reserve(count);
    for (std::size_t i = 0; i < count; ++i) cell.values.push_back(result.GetValue(i));
    return cell;
}

bool IsPropertyResultCounted(WebReportsDataContext& context, const RetrievedPropertySelector& selector,
                             std::int32_t databaseID, ComputerID computer) {
    if (!selector.hasKind || selector.kind != PropertyKind::Analysis) return true;
    {
        // The analysis's own result is tried first; the block ends this handle's life before the
        // walk over the activations begins.
        const WebReportsDataContext::PatchelResultHandle result =
            context.FindPatchelResults(selector.analysisID, databaseID, computer);
        if (!result.AtEnd() && result->second.IsRelevant != 0) return true;
    }
    for (WebReportsDataContext::AnalysisHandle activation = context.BeginAnalyses(); !activation.AtEnd();
         ++activation) {
        // An activation refers to its analysis in terms of its own database, so the reference is
        // translated before it is compared; activations of other analyses are passed over.
        if (!(context.TranslateReferenceForDatabase(activation.GetDatabaseID(), activation->second) ==
              selector.analysisID))
            continue;
        // The result of an activation is looked up under the action site of the computer's
        // database together with the activation's number. One relevant activation is enough.
        const std::int32_t site = context.GetActionSiteIDOfDatabase(context.GetDatabaseName(databaseID));
        const WebReportsDataContext::PatchelResultHandle result = context.FindPatchelResults(
            VNTPatchelID{site, static_cast<std::int32_t>(activation->first)}, databaseID, computer);
        if (!result.AtEnd() && result->second.IsRelevant != 0) return true;
    }
    return false;
}

ResultCell ExpandClientAdministrators(WebReportsDataContext& context, std::int32_t databaseID,
                                      std::string_view propertyName, const ResultCell& result) {
    if (!IsClientAdministrators(propertyName)) return result;
    // The set sorts the names and drops exact duplicates: values "bob" and "ann" with master
    // operators "bob" and "carl" give ann, bob, carl. Spellings that differ in case stay apart
    // here. The returned cell has no error flag, even if the given one had.
    std::set<std::string> names(result.values.begin(), result.values.end());
    for (WebReportsDataContext::UserHandle user = context.BeginUsers(); !user.AtEnd(); ++user)
        if (user.GetDatabaseID() == databaseID && user->second.IsMaster()) names.insert(user->second.GetUserName());
    return ResultCell{false, std::vector<std::string>(names.begin(), names.end())};
}

void GetPropertyValueLists(WebReportsDataContext& context, const RetrievedPropertySelector& selector,
                           std::vector<ResultCell>& lists) {
    // A computer is one of a database: two databases may number computers
    // alike, and each counts apart.
    std::unordered_set<std::uint64_t> seen;
    {
        const property_result_lookup_key key{selector, 0, kPagePropertyFetch};
        for (WebReportsDataContext::PropertyResultHandle result = context.BeginPropertyResults(key); !result.AtEnd();
             ++result) {
            // A computer skipped here or by the next check is not entered in seen, so it is made
            // up for by the padding at the end.
            if (!result->second) continue;
            const std::int32_t databaseID = result.GetDatabaseID();
            if (!IsPropertyResultCounted(context, selector, databaseID, result->first)) continue;
            // The database goes into the upper 32 bits and the computer into the lower: database
            // 2, computer 5 gives 0x0000000200000005.
            seen.insert((static_cast<std::uint64_t>(static_cast<std::uint32_t>(databaseID)) << 32) | result->first);
            lists.push_back(
                ExpandClientAdministrators(context, databaseID, selector.name, MakeResultCell(*result->second)));
        }
    }
    std::size_t visible = 0;
    for (WebReportsDataContext::ComputerHandle computer = context.BeginComputers(); !computer.AtEnd(); ++computer)
        ++visible;
    // Also keeps the unsigned subtraction below from wrapping. With 5 visible computers and 3
    // seen, two lists are appended.
    if (visible <= seen.size()) return;
    ResultCell remaining{false, {"<not reported>"}};
    if (LowerCase(selector.name) == "client administrators") {
        remaining.values.clear();
        for (WebReportsDataContext::UserHandle user = context.BeginUsers(); !user.AtEnd(); ++user)
            if (user->second.IsMaster()) remaining.values.push_back(user->second.GetUserName());
    }
    lists.insert(lists.end(), visible - seen.size(), remaining);
}

void CountValue(const std::string& value, ValueCountMap& counts) {
    // try_emplace leaves an existing entry alone, so the first spelling stays: "Red" and then
    // "RED" give key "red", text "Red", count 2.
    const auto [entry, added] = counts.try_emplace(LowerCase(value), ValueCount{value, 0});
    ++entry->second.count;
}

bool CountErrorOrNone(const ResultCell& result, ValueCountMap& counts) {
    // The error flag is tested before the values, so a failed result that still has values counts
    // once as an error and its values are not counted.
    if (result.error) {
        CountValue("<error>", counts);
        return true;
    }
    if (result.values.empty()) {
        CountValue("<none>", counts);
        return true;
    }
    return false;
}

void CountPropertyValues(const std::vector<ResultCell>& results, ValueCountMap& counts) {
    for (const ResultCell& result : results) {
        if (CountErrorOrNone(result, counts)) continue;
        // The views point into result.values, which outlives this set. They compare exactly, so
        // "A" and "a" in one list are both let through and add 2 to the key "a".
        std::unordered_set<std::string_view> counted;
        for (const std::string& value : result.values)
            if (counted.insert(value).second) CountValue(value, counts);
    }
}

void BuildValueCountTable(const std::string& title, const std::vector<ResultCell>& results,
                          const ColumnSortOrder& order, TextTable& table) {
    const std::size_t total = results.size();
    // The 100 is a starting number of buckets, not a limit on distinct values.
    ValueCountMap counts(100);
    CountPropertyValues(results, counts);
    table.header = {title, "Count", "Percent"};
    table.rows.reserve(counts.size());
    for (const auto& [key, entry] : counts) {
        // The share is of lists, not of values, so a list with two values adds to two rows. Two of
        // three lists give 66.67%. With no lists the map is empty and the division by zero total
        // is never reached.
        const float percent = static_cast<float>(static_cast<double>(entry.count) / static_cast<double>(total) * 100);
        char text[32];
        std::snprintf(text, sizeof text, "%.02f%%", static_cast<double>(percent));
        table.rows.push_back({entry.text, std::to_string(entry.count), text});
    }
    std::vector<ColumnSortKey> keys;
    order.BuildKeyList(keys);
    // The comparison sees the finished cell texts, including the percent sign. Rows equal under
    // all keys keep the map's iteration order, which is unspecified.
    std::stable_sort(table.rows.begin(), table.rows.end(),
                     [&keys](const std::vector<std::string>& a, const std::vector<std::string>& b) {
                         return TextRowLess(keys, a, b);
                     });
}
