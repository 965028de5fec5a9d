#pragma once
// The rows of the computer properties report and the tree that groups them:
// one ComputerPropertyRow per computer with one result cell per grouping
// level and per summarised property, and a WebReportsPropertyTree whose
// levels are the computer's database, the computer groups it is in or the
// values of a property; the computers sit at the leaves, each node counts
// the entries beneath it and the items (Patchels) they carry.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Data/StoreWalks/RetrievedPropertySelector.h"

class ReportProgress;
class WebReportsDataContext;

class ComputerPropertyRow {
public:
    ComputerPropertyRow(std::string computerName, ComputerID computerID, std::int32_t database)
        : name(std::move(computerName)), computer(computerID), databaseID(database) {}

    void AddCell(ResultCell cell) { cells.push_back(std::move(cell)); }
    // ExceptionPL "Index out of bounds" at or beyond the cells.
    const ResultCell& GetCell(std::size_t index) const;

    std::string name;
    ComputerID computer = 0;
    std::int32_t databaseID = -1;
    std::int64_t extraValue = 0;  // other pages' use
    std::vector<ResultCell> cells;
    std::vector<VNTPatchelID> patchels;
};

class WebReportsPropertyTree {
public:
    explicit WebReportsPropertyTree(std::string key = std::string()) : name_(std::move(key)) {}

    // ExceptionPL "Trying to insert a new property sub tree when one already
    // exists..." for a key that has a child.
    void AddSubTree(const std::string& key);
    bool HasSubTree(const std::string& key) const { return children_.count(key) != 0; }
    // The child of the key, or null.
    WebReportsPropertyTree* GetSubTree(const std::string& key);
    void AddComputer(const ComputerPropertyRow& row) { computers_.push_back(&row); }
    // Drops a child (one that entering a row left empty).
    void RemoveSubTree(const std::string& key);

    // Both sort the child keys stably as sort texts (a later sort starts
    // from the order the last one left); stepping then visits them first to
    // last or last to first.
    void SortChildrenAscending();
    void SortChildrenDescending();
    bool HasNextChild() const { return forward_ < keys_.size(); }
    WebReportsPropertyTree* NextChild() { return children_.at(keys_[forward_++]).get(); }
    bool HasPreviousChild() const { return backward_ > 0; }
    WebReportsPropertyTree* PreviousChild() { return children_.at(keys_[--backward_]).get(); }

    const std::string& GetName() const { return name_; }
    const std::vector<const ComputerPropertyRow*>& GetComputers() const { return computers_; }
    std::vector<const ComputerPropertyRow*>& GetComputers() { return computers_; }
    const std::vector<std::string>& GetChildKeys() const { return keys_; }
    std::int32_t entryCount = 0;
    std::int32_t itemTotal = 0;

private:
    std::string name_;
    std::map<std::string, std::shared_ptr<WebReportsPropertyTree>> children_;
    std::size_t forward_ = 0;
    std::size_t backward_ = 0;
    std::vector<std::string> keys_;
    std::vector<const ComputerPropertyRow*> computers_;
};

// What entering rows made: leaf entries and the items they carry.
struct TreeEntries {
    std::int32_t entries = 0;
    std::int32_t items = 0;
};

// The grouping levels, each a selector whose name is "Database", "Group"
// (ASCII case ignored) or the property grouped by; the row holds level i's
// result in cell i.
using PropertyLevels = std::vector<RetrievedPropertySelector>;

// Enters every row at the root's level 0; the number of leaf entries.
std::int32_t BuildPropertyTree(WebReportsDataContext& context, const std::vector<ComputerPropertyRow>& rows,
                               const PropertyLevels& levels, WebReportsPropertyTree& root, bool hideUndefined,
                               ReportProgress& progress);
TreeEntries InsertComputerAtLevel(WebReportsDataContext& context, const PropertyLevels& levels,
                                  const ComputerPropertyRow& row, WebReportsPropertyTree& node, std::size_t level,
                                  bool hideUndefined);
TreeEntries InsertComputerUnderKey(WebReportsDataContext& context, WebReportsPropertyTree& node, const std::string& key,
                                   const PropertyLevels& levels, std::size_t level, const ComputerPropertyRow& row,
                                   bool hideUndefined);
