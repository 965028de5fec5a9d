#pragma once
// How result tables are ordered: the sort state of one table as the request
// carries it (prefix + "SortColumn" values "column-direction" and prefix +
// "ColumnSortOrder" "-c1-c2-...", primary key last), the comparison of two
// cell texts that every report sort uses, and the multi-key row comparisons.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class URLParameters;

// 1 ascending, 0 descending.
enum SortOrder : std::int32_t { kSortDescending = 0, kSortAscending = 1 };

struct ColumnSortKey {
    std::int32_t column = 0;
    SortOrder direction = kSortAscending;
};

// "SortColumn" and "ColumnSortOrder", each after the prefix.
void GetSortParameterNames(std::string_view prefix, std::string& sortColumn, std::string& columnSortOrder);
// "3-1": the column, "-", the direction.
std::string FormatSortColumnValue(const ColumnSortKey& key);

class ColumnSortOrder {
public:
    // Reads the sort parameters and removes them from the set. No parameters:
    // column 0 ascending. SortColumn values without an order: ExceptionPL
    // "Column sort order undefined..."; an order sent twice: MoreThanOneURLValue.
    ColumnSortOrder(URLParameters& parameters, std::string_view prefix);
    // Reads them and leaves the set unchanged.
    static ColumnSortOrder KeepingParameters(const URLParameters& parameters, std::string_view prefix);

    bool FindKey(std::int32_t column, ColumnSortKey& key) const;
    // False when the order is empty; the key of the first column when it has one.
    bool GetPrimaryKey(ColumnSortKey& key) const;
    bool ToggleDirection(std::int32_t column);
    // Adds the key unless its column has one; the order is unchanged.
    void AddKey(const ColumnSortKey& key);
    void MoveColumnToFront(std::int32_t column);
    void SetPrimaryColumn(const ColumnSortKey& key) {
        AddKey(key);
        MoveColumnToFront(key.column);
    }
    bool RemoveColumn(std::int32_t column, ColumnSortKey& key);
    // The keys of the ordered columns, first column first (columns without a
    // key are skipped).
    void BuildKeyList(std::vector<ColumnSortKey>& keys) const;
    const std::vector<std::int32_t>& GetOrder() const { return order_; }

    // The parameter values that select this state: the ColumnSortOrder text
    // and the SortColumn values.
    std::string MakeColumnSortOrderValue() const;
    std::vector<std::string> MakeSortColumnValues() const;

private:
    ColumnSortOrder() = default;
    void Read(const URLParameters& parameters, std::string_view prefix);

    std::map<std::int32_t, ColumnSortKey> keys_;
    std::vector<std::int32_t> order_;
};

// -1, 0 or 1: texts before numbers before dotted numbers; numbers compared
// numerically, dotted numbers part by part, and where those tie (or do not
// fit in 64 bits) the whole texts in the user's locale, letter case ignored
// (LocaleCollation.h).
int CompareSortValues(std::string_view a, std::string_view b);

// One result cell of a computer or property row: an error flag and values.
struct ResultCell {
    bool error = false;
    std::vector<std::string> values;
};

// Rows of cell texts; key column c compares cell c (a column beyond a row's
// cells compares as an empty text).
bool TextRowLess(const std::vector<ColumnSortKey>& keys, const std::vector<std::string>& a,
                 const std::vector<std::string>& b);

struct NamedResultRow {
    std::string name;
    std::vector<ResultCell> cells;
};
// Key column 0 compares the names, column c the result cells c-1 (ExceptionPL
// "Index out of bounds" beyond the cells).
bool ResultRowLess(const std::vector<ColumnSortKey>& keys, const NamedResultRow& a, const NamedResultRow& b);

// Rows of result cells; key column c compares cell c + offset, and the column
// whose property is named "Last Report Time" (ASCII case ignored) compares
// its first values as times, the most recent first when ascending.
bool PropertyRowLess(const std::vector<ColumnSortKey>& keys, const std::vector<std::string>& propertyNames,
                     std::size_t offset, const std::vector<ResultCell>& a, const std::vector<ResultCell>& b);

// Rewrites old-style sort groups (prefix + "SortColumn" bare columns and
// prefix + "SortOrder" directions) of a query text into the current form; a
// text without them comes back unchanged.
std::string ConvertLegacySortParameters(std::string_view query);

// One column of a result table: the kind its row writer reads, the heading
// (page text) and whether it sorts.
struct ReportColumn {
    std::int32_t kind = 0;
    std::string heading;
    bool sortable = false;
};

class ReportColumnList {
public:
    void Add(std::int32_t kind, std::string heading, bool sortable) {
        columns_.push_back(ReportColumn{kind, std::move(heading), sortable});
    }
    std::size_t Count() const { return columns_.size(); }
    // ExceptionPL "Column out of range..." at or beyond the count.
    const ReportColumn& At(std::size_t index) const;
    // The (n+1)-th sortable column; false when there are not that many.
    bool GetSortableColumn(std::int32_t n, ReportColumn& column) const;

private:
    std::vector<ReportColumn> columns_;
};
