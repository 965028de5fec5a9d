#include "WebReports/Base/ReportProgress/ColumnSortingInternal.h"

#include <algorithm>
#include <optional>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Time/TimeParser.h"
#include "WebReports/Base/ReportProgress/LocaleCollation.h"
#include "WebReports/Base/Request/URLParameters.h"

namespace {

std::int32_t Atoi(std::string_view text) { return ParseLeadingInteger(ConstData(text)); }

int CompareTexts(std::string_view a, std::string_view b) { return CompareTextsInUserLocale(a, b); }

enum SortClass { kText = 0, kInteger = 1, kDotted = 2 };

// The class of a text and the length of its numeric prefix (0: the whole text).
SortClass ClassifySortText(std::string_view text, std::size_t& prefix) {
    SortClass kind = kText;
    bool afterDot = false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (kind != kDotted) kind = kInteger;
            afterDot = false;
        } else if ((c == '+' || c == '-') && i == 0) {
            afterDot = false;
        } else if (c == '.' && i != 0 && i + 1 != text.size() && !afterDot) {
            kind = kDotted;
            afterDot = true;
        } else {
            break;
        }
    }
    prefix = i == text.size() ? 0 : i;
    return kind;
}

// Thrown inside the comparison when a number cannot be read; the texts are
// then compared as texts.
struct UnreadableNumber {};

std::int64_t ReadNumber(std::string_view text) {
    try {
        return ParseInt64Numeral(ConstData(text));
    } catch (const NotANumeral&) {
        throw UnreadableNumber();
    } catch (const NumeralTooLarge&) {
        throw UnreadableNumber();
    }
}

int CompareDotted(std::string_view a, std::size_t prefixA, std::string_view b, std::size_t prefixB) {
    const std::string_view spanA = prefixA ? a.substr(0, prefixA) : a;
    const std::string_view spanB = prefixB ? b.substr(0, prefixB) : b;
    std::size_t ca = 0;
    std::size_t cb = 0;
    while (ca < spanA.size() && cb < spanB.size()) {
        const std::size_t da = spanA.find('.', ca);
        const std::size_t db = spanB.find('.', cb);
        if (da != std::string_view::npos && db != std::string_view::npos) {
            const std::int64_t na = ReadNumber(spanA.substr(ca, da - ca));
            const std::int64_t nb = ReadNumber(spanB.substr(cb, db - cb));
            if (na != nb) return na < nb ? -1 : 1;
            ca = da + 1;
            cb = db + 1;
            continue;
        }
        const std::size_t ea = da != std::string_view::npos && da + 1 < spanA.size() ? da : spanA.size();
        const std::size_t eb = db != std::string_view::npos && db + 1 < spanB.size() ? db : spanB.size();
        const std::int64_t na = ReadNumber(spanA.substr(ca, ea - ca));
        const std::int64_t nb = ReadNumber(spanB.substr(cb, eb - cb));
        if (na != nb) return na < nb ? -1 : 1;
        if (prefixA == 0 && prefixB == 0 && da == std::string_view::npos && db == std::string_view::npos) return 0;
        return CompareTexts(a, b);
    }
    return CompareTexts(a, b);
}

int CompareResultCells(const ResultCell& p, const ResultCell& q, SortOrder direction, bool& decided) {
    // Returns "p is less" as 1, "not less" as 0 when decided; otherwise the
    // caller goes on to the next key.
    decided = true;
    const bool ascending = direction == kSortAscending;
    if (p.error && q.error) return 0;
    if (p.error) return ascending ? 0 : 1;
    if (q.error) return ascending ? 1 : 0;
    if (p.values.empty() && !q.values.empty()) return ascending ? 0 : 1;
    if (!p.values.empty() && q.values.empty()) return ascending ? 1 : 0;
    decided = false;
    return 0;
}

// Sign of a key: +1 ascending, -1 descending.
int KeySign(const ColumnSortKey& key) { return key.direction == kSortAscending ? 1 : -1; }

// Compares the values of two cells that both have values; 0 when all pairs tie.
int CompareCellValues(const ResultCell& p, const ResultCell& q) {
    const std::size_t count = std::min(p.values.size(), q.values.size());
    for (std::size_t i = 0; i < count; ++i) {
        const int c = CompareSortValues(p.values[i], q.values[i]);
        if (c != 0) return c;
    }
    return 0;
}

// ---- Old-style sort parameters ----

constexpr std::string_view kLegacyOrderSuffix = "SortOrder";

bool StartsWithDigit(std::string_view text) { return !text.empty() && text[0] >= '0' && text[0] <= '9'; }

bool EndsWithLegacyOrderSuffix(std::string_view name) {
    return name.size() >= kLegacyOrderSuffix.size() &&
           name.substr(name.size() - kLegacyOrderSuffix.size()) == kLegacyOrderSuffix;
}

// Hands each raw name in the text that ends in "SortOrder" and is followed by
// "=" and a digit to visit, in text order, until visit returns false. An
// occurrence inside a value (after the pair's "=") names nothing. One pass:
// the pair's start and whether its "=" was seen are carried along.
template <typename Visit>
void ForEachLegacySortNameInText(std::string_view text, Visit visit) {
    constexpr std::string_view kMarker = "SortOrder=";
    std::size_t pairStart = 0;
    bool inValue = false;
    std::size_t scanned = 0;
    for (std::size_t found = text.find(kMarker); found != std::string_view::npos;
         found = text.find(kMarker, found + 1)) {
        for (; scanned < found; ++scanned) {
            const char c = text[scanned];
            if (c == '&' || c == ';') {
                pairStart = scanned + 1;
                inValue = false;
            } else if (c == '=') {
                inValue = true;
            }
        }
        const std::size_t value = found + kMarker.size();
        if (inValue || value >= text.size() || !StartsWithDigit(text.substr(value))) continue;
        if (!visit(text.substr(pairStart, value - 1 - pairStart))) return;
    }
}

// The name a raw name decodes to as the parameters read it, when it still
// ends in "SortOrder" (a NUL it decodes to ends it sooner).
std::optional<std::string> DecodeLegacySortName(std::string_view rawName) {
    URLParameters pair;
    pair.ParseQueryText(std::string(rawName) + "=");
    if (pair.Count() != 1) return std::nullopt;
    const std::string& name = pair.GetAll().begin()->first;
    if (!EndsWithLegacyOrderSuffix(name)) return std::nullopt;
    return name;
}

// The first name after `after` in byte order that ends in "SortOrder" and
// has a value beginning with a digit.
std::optional<std::string> NextLegacySortName(const URLParameters& parameters, const std::string& after) {
    const URLParameters::Map& all = parameters.GetAll();
    for (auto it = after.empty() ? all.begin() : all.upper_bound(after); it != all.end(); ++it) {
        if (!EndsWithLegacyOrderSuffix(it->first)) continue;
        const std::vector<std::string>& values = it->second.GetValues();
        if (std::any_of(values.begin(), values.end(), [](const std::string& v) { return StartsWithDigit(v); }))
            return it->first;
    }
    return std::nullopt;
}

// Rewrites one group: prefix + "SortColumn" bare columns C1..Ck and prefix +
// "SortOrder" directions D1..Dm become prefix + "SortColumn" values "Ci-Di"
// (Di "1" past m) and prefix + "ColumnSortOrder" "-C1-...-Ck".
void ConvertLegacySortGroup(URLParameters& parameters, const std::string& prefix) {
    std::vector<std::string> columns;
    std::vector<std::string> directions;
    if (parameters.HasParameter(prefix + "SortColumn"))
        columns = parameters.GetParameter(prefix + "SortColumn").GetValues();
    if (parameters.HasParameter(prefix + "SortOrder"))
        directions = parameters.GetParameter(prefix + "SortOrder").GetValues();
    URLParameter sortColumn(prefix + "SortColumn");
    std::string order;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sortColumn.AddValue(columns[i] + "-" + (i < directions.size() ? directions[i] : std::string("1")));
        order += "-" + columns[i];
    }
    parameters.Remove(prefix + "SortColumn");
    parameters.Remove(prefix + "SortOrder");
    parameters.AddParameter(sortColumn);
    parameters.AddValue(prefix + "ColumnSortOrder", order);
}

}  // namespace

void GetSortParameterNames(std::string_view prefix, std::string& sortColumn, std::string& columnSortOrder) {
    sortColumn = std::string(prefix) + "SortColumn";
    columnSortOrder = std::string(prefix) + "ColumnSortOrder";
}

std::string FormatSortColumnValue(const ColumnSortKey& key) {
    return std::to_string(key.column) + "-" + std::to_string(static_cast<int>(key.direction));
}

std::vector<std::int32_t> ParseColumnOrder(std::string_view text) {
    std::vector<std::int32_t> stack;
    if (text.size() <= 1) return stack;
    std::size_t start = 1;
    while (true) {
        const std::size_t end = text.find('-', start);
        stack.push_back(Atoi(text.substr(start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    std::reverse(stack.begin(), stack.end());
    return stack;
}

ColumnSortOrder::ColumnSortOrder(URLParameters& parameters, std::string_view prefix) {
    Read(parameters, prefix);
    std::string sortColumn, columnSortOrder;
    GetSortParameterNames(prefix, sortColumn, columnSortOrder);
    parameters.Remove(sortColumn);
    parameters.Remove(columnSortOrder);
}

ColumnSortOrder ColumnSortOrder::KeepingParameters(const URLParameters& parameters, std::string_view prefix) {
    ColumnSortOrder order;
    order.Read(parameters, prefix);
    return order;
}

void ColumnSortOrder::Read(const URLParameters& parameters, std::string_view prefix) {
    std::string sortColumn, columnSortOrder;
    GetSortParameterNames(prefix, sortColumn, columnSortOrder);
    std::vector<std::string> values;
    if (parameters.HasParameter(sortColumn)) values = parameters.GetParameter(sortColumn).GetValues();
    if (parameters.HasParameter(columnSortOrder)) order_ = ParseColumnOrder(parameters.GetValue(columnSortOrder));
    if (values.empty()) {
        if (order_.empty()) {
            keys_[0] = ColumnSortKey{0, kSortAscending};
            order_.push_back(0);
        }
        return;
    }
    if (order_.empty()) throw ExceptionPL("Column sort order undefined...");
    for (const std::string& value : values) {
        const std::size_t dash = value.find('-');
        const std::string_view column =
            dash == std::string::npos ? std::string_view(value) : std::string_view(value).substr(0, dash);
        const std::string_view direction =
            dash == std::string::npos ? std::string_view(value) : std::string_view(value).substr(dash + 1);
        AddKey(ColumnSortKey{Atoi(column), direction == "1" ? kSortAscending : kSortDescending});
    }
}

bool ColumnSortOrder::FindKey(std::int32_t column, ColumnSortKey& key) const {
    const auto found = keys_.find(column);
    if (found == keys_.end()) return false;
    key = found->second;
    return true;
}

bool ColumnSortOrder::GetPrimaryKey(ColumnSortKey& key) const {
    if (order_.empty()) return false;
    FindKey(order_.front(), key);
    return true;
}

bool ColumnSortOrder::ToggleDirection(std::int32_t column) {
    const auto found = keys_.find(column);
    if (found == keys_.end()) return false;
    found->second.direction = found->second.direction == kSortAscending ? kSortDescending : kSortAscending;
    return true;
}

void ColumnSortOrder::AddKey(const ColumnSortKey& key) { keys_.emplace(key.column, key); }

void ColumnSortOrder::MoveColumnToFront(std::int32_t column) {
    std::vector<std::int32_t> order{column};
    for (std::int32_t other : order_) {
        if (other != column) order.push_back(other);
    }
    order_ = std::move(order);
}

bool ColumnSortOrder::RemoveColumn(std::int32_t column, ColumnSortKey& key) {
    const auto found = keys_.find(column);
    if (found == keys_.end()) return false;
    key = found->second;
    keys_.erase(found);
    const auto place = std::find(order_.begin(), order_.end(), column);
    if (place != order_.end()) order_.erase(place);
    return true;
}

void ColumnSortOrder::BuildKeyList(std::vector<ColumnSortKey>& keys) const {
    for (std::int32_t column : order_) {
        ColumnSortKey key;
        if (FindKey(column, key)) keys.push_back(key);
    }
}

std::string ColumnSortOrder::MakeColumnSortOrderValue() const {
    std::string text;
    for (std::int32_t column : order_) text = "-" + std::to_string(column) + text;
    return text;
}

std::vector<std::string> ColumnSortOrder::MakeSortColumnValues() const {
    std::vector<std::string> values;
    for (std::int32_t column : order_) {
        ColumnSortKey key;
        if (FindKey(column, key)) values.push_back(FormatSortColumnValue(key));
    }
    return values;
}

int CompareSortValues(std::string_view a, std::string_view b) {
    std::size_t prefixA = 0;
    std::size_t prefixB = 0;
    const SortClass classA = ClassifySortText(a, prefixA);
    const SortClass classB = ClassifySortText(b, prefixB);
    if (classA != classB) return classA < classB ? -1 : 1;
    try {
        if (classA == kInteger) {
            const std::int64_t na = ReadNumber(prefixA ? a.substr(0, prefixA) : a);
            const std::int64_t nb = ReadNumber(prefixB ? b.substr(0, prefixB) : b);
            if (na != nb) return na < nb ? -1 : 1;
            if (prefixA == 0 && prefixB == 0) return 0;
            return CompareTexts(a, b);
        }
        if (classA == kDotted) return CompareDotted(a, prefixA, b, prefixB);
    } catch (const UnreadableNumber&) {
        return CompareTexts(a, b);
    }
    return CompareTexts(a, b);
}

bool TextRowLess(const std::vector<ColumnSortKey>& keys, const std::vector<std::string>& a,
                 const std::vector<std::string>& b) {
    static const std::string empty;
    for (const ColumnSortKey& key : keys) {
        const std::size_t c = static_cast<std::size_t>(key.column);
        const std::string& cellA = key.column >= 0 && c < a.size() ? a[c] : empty;
        const std::string& cellB = key.column >= 0 && c < b.size() ? b[c] : empty;
        const int compared = CompareSortValues(cellA, cellB) * KeySign(key);
        if (compared != 0) return compared < 0;
    }
    return false;
}

bool ResultRowLess(const std::vector<ColumnSortKey>& keys, const NamedResultRow& a, const NamedResultRow& b) {
    for (const ColumnSortKey& key : keys) {
        if (key.column == 0) {
            const int compared = CompareSortValues(a.name, b.name) * KeySign(key);
            if (compared != 0) return compared < 0;
            continue;
        }
        const std::size_t index = static_cast<std::size_t>(key.column - 1);
        if (key.column < 1 || index >= a.cells.size() || index >= b.cells.size())
            throw ExceptionPL("Index out of bounds");
        bool decided = false;
        const int less = CompareResultCells(a.cells[index], b.cells[index], key.direction, decided);
        if (decided) return less != 0;
        if (a.cells[index].values.empty()) continue;  // neither has values: next key
        const int compared = CompareCellValues(a.cells[index], b.cells[index]) * KeySign(key);
        if (compared != 0) return compared < 0;
    }
    return false;
}

bool PropertyRowLess(const std::vector<ColumnSortKey>& keys, const std::vector<std::string>& propertyNames,
                     std::size_t offset, const std::vector<ResultCell>& a, const std::vector<ResultCell>& b) {
    for (const ColumnSortKey& key : keys) {
        const std::size_t index = static_cast<std::size_t>(key.column) + offset;
        if (key.column < 0 || index >= a.size() || index >= b.size()) throw ExceptionPL("Index out of bounds");
        bool decided = false;
        const int less = CompareResultCells(a[index], b[index], key.direction, decided);
        if (decided) return less != 0;
        if (a[index].values.empty()) return false;
        const bool isTime = static_cast<std::size_t>(key.column) < propertyNames.size() &&
                            EqualsIgnoringCase(ConstData(propertyNames[key.column]), ConstData("Last Report Time"));
        if (isTime) {
            const ZonedTime ta = ParseTimeAtOffset(ConstData(a[index].values.front()), 0);
            const ZonedTime tb = ParseTimeAtOffset(ConstData(b[index].values.front()), 0);
            const bool ascending = key.direction == kSortAscending;
            if (ta.IsBefore(tb)) return !ascending;
            if (tb.IsBefore(ta)) return ascending;
            return false;
        }
        const int compared = CompareCellValues(a[index], b[index]) * KeySign(key);
        if (compared != 0) return compared < 0;
    }
    return false;
}

std::string ConvertLegacySortParameters(std::string_view query) {
    // Nothing to rewrite: the text comes back byte for byte.
    std::optional<std::string> first;
    URLParameters parameters;
    bool parsed = false;
    ForEachLegacySortNameInText(query, [&](std::string_view rawName) {
        if (!parsed) {
            parameters.ParseFormData(query, "");
            parsed = true;
        }
        std::optional<std::string> name = DecodeLegacySortName(rawName);
        if (!name || !parameters.HasParameter(*name)) return true;
        first = std::move(name);
        return false;
    });
    if (!first) return std::string(query);

    // The group the text names first, then every other in the order of the
    // names, which is the order in which the text written again names them.
    // A rewrite removes its own "SortOrder" name and adds only names that
    // sort before it, so the names still to be looked at only grow fewer.
    ConvertLegacySortGroup(parameters, first->substr(0, first->size() - kLegacyOrderSuffix.size()));
    std::string after;
    while (const std::optional<std::string> name = NextLegacySortName(parameters, after)) {
        ConvertLegacySortGroup(parameters, name->substr(0, name->size() - kLegacyOrderSuffix.size()));
        after = *name;
    }
    return parameters.ToQueryString();
}

const ReportColumn& ReportColumnList::At(std::size_t index) const {
    if (index >= columns_.size()) throw ExceptionPL("Column out of range...");
    return columns_[index];
}

bool ReportColumnList::GetSortableColumn(std::int32_t n, ReportColumn& column) const {
    if (n < 0) return false;
    std::int32_t seen = 0;
    for (const ReportColumn& candidate : columns_) {
        if (!candidate.sortable) continue;
        if (seen++ == n) {
            column = candidate;
            return true;
        }
    }
    return false;
}
