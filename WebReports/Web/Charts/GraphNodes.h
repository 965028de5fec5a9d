#pragma once
// The data points of charts: graph nodes labelled by a category (bar and pie
// charts) or placed at a point in time (line, area and column charts over
// time), each with values under series names ("" the default series), held
// through shared pointers in node lists; and the shaping of time series:
// merging each database's nodes into time buckets of an hour, a day or a
// week, merging the databases' buckets of one time, and laying a series on a
// regular grid between a start and an end.
//
// Times are kept as given (as a rule at offset 0); buckets and the texts on
// the chart's axis are taken at the server's local UTC offset of the moment.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Sharewell/Time/Instant.h"
#include "Sharewell/Time/ZonedTime.h"
#include "WebReports/Web/ReportCore/ObjectList.h"

// The samples merged into one value and the value.
struct GraphNodeValue {
    std::int32_t count = 0;
    double value = 0;
};

// How a time node's axis text is made from its local time: 0 "2007-03-05
// 14:30", 1 five blanks and "14:30", 2 "2007-03-05"; any other style empty.
using GraphLabelMode = std::int32_t;

class WebReportsGraphNode {
public:
    using Values = std::map<std::string, GraphNodeValue>;

    WebReportsGraphNode() = default;
    WebReportsGraphNode(std::string label, std::string keyText)
        : label_(std::move(label)), keyText_(std::move(keyText)) {}
    WebReportsGraphNode(const WebReportsGraphNode&) = default;
    WebReportsGraphNode& operator=(const WebReportsGraphNode&) = default;
    virtual ~WebReportsGraphNode();
    // The node's text on the chart's axis.
    virtual const std::string& GetKeyText() const { return keyText_; }

    const std::string& GetLabel() const { return label_; }
    void SetLabel(std::string label) { label_ = std::move(label); }
    void SetKeyText(std::string text) { keyText_ = std::move(text); }
    std::int32_t GetDatabase() const { return database_; }
    void SetDatabase(std::int32_t database) { database_ = database; }
    const Values& GetValues() const { return values_; }
    void ClearValues() { values_.clear(); }

    // The series becomes one sample of the number.
    void SetValue(const std::string& series, double number) { values_[series] = GraphNodeValue{1, number}; }
    void SetDefaultValue(double number) { SetValue("", number); }
    // The running mean, or the sum, of the samples merged into the series.
    void AddAverage(const std::string& series, double number);
    void AddSum(const std::string& series, double number);
    bool HasValue(const std::string& series) const { return values_.count(series) != 0; }
    // ExceptionPL "Trying to access a y-value that is not defined..." for a
    // series the node lacks.
    double GetValue(const std::string& series) const;
    bool HasDefaultValue() const { return HasValue(""); }
    double GetDefaultValue() const { return GetValue(""); }

private:
    std::string label_;
    std::int32_t database_ = -1;
    std::string keyText_;
    Values values_;
};

class WebReportsGraphNodeString : public WebReportsGraphNode {
public:
    WebReportsGraphNodeString(std::string label, std::string keyText)
        : WebReportsGraphNode(std::move(label), std::move(keyText)) {}
    // Label and axis text the text, the default series the number.
    WebReportsGraphNodeString(const std::string& text, double number);
    WebReportsGraphNodeString(std::string label, double number, std::string keyText);
};

class WebReportsGraphNodeTime : public WebReportsGraphNode {
public:
    // A blank node: 1970-01-01 00:00:00 at offset 0, no time set.
    WebReportsGraphNodeTime() = default;
    WebReportsGraphNodeTime(const ZonedTime& time, GraphLabelMode style);
    WebReportsGraphNodeTime(const WebReportsGraphNodeTime& other) = default;
    WebReportsGraphNodeTime& operator=(const WebReportsGraphNodeTime&) = default;

    const ZonedTime& GetTime() const { return time_; }
    bool IsTimeSet() const { return timeSet_; }
    // The time at the server's local UTC offset.
    ZonedTime GetLocalTime() const;
    void SetTime(const ZonedTime& time, GraphLabelMode style);
    void SetKeyTextFromTime(GraphLabelMode style);

private:
    ZonedTime time_;
    bool timeSet_ = false;
};

using GraphNodePointer = std::shared_ptr<WebReportsGraphNode>;

// Node lists sort by the axis text for kind 0 (UnknownColumnException for
// any other); time series sort by time.
int CompareRowsByColumn(const GraphNodePointer& a, const GraphNodePointer& b, const RowSortContext& context,
                        const ReportColumn& column);

class WebReportsGraphNodeList : public WebReportsObjectList<GraphNodePointer> {
public:
    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Appends a new time node copied from the node.
    virtual void AddTimeNode(const WebReportsGraphNodeTime& node);
    // Appends a new string node with the node's label, axis text, database
    // and values.
    virtual void AddStringNode(const WebReportsGraphNode& node);
    // The new node takes the source's values and is appended.
    virtual void AddToNode(const GraphNodePointer& node, const WebReportsGraphNode& source);
    // The view in time order, earliest first (stable; a node without a time
    // counts as 1970).
    void SortByTime();
    // Replaces the nodes (and the view) by those of another list.
    void TakeOverNodes(WebReportsGraphNodeList&& other) { TakeOver(std::move(other)); }

private:
    std::string name_;
};

// The time node at a position of a list's view (a blank node for another kind).
const WebReportsGraphNodeTime& TimeNodeAt(const WebReportsGraphNodeList& list, std::size_t index);

// Intervals of the buckets.
inline constexpr TimeInterval kOneHour = TimeInterval::Hours(1);
inline constexpr TimeInterval kOneDay = TimeInterval::Days(1);
inline constexpr TimeInterval kOneWeek = TimeInterval::Days(7);

// Up to an hour: same date and hour; up to a day: same date; up to a week:
// same week (from Sunday); longer: always. The times' fields as they are.
bool IsSameTimeBucket(const ZonedTime& a, const ZonedTime& b, TimeInterval interval);
// The node's time becomes the start of the bucket of the time (taken at the
// local offset, stored at offset 0); for an interval longer than a week the
// time itself.
void SetTimeToBucketStart(WebReportsGraphNodeTime& node, const ZonedTime& time, TimeInterval interval,
                          GraphLabelMode style);

// Merge kinds of GroupByTimeInterval.
enum GraphValueMode : std::int32_t { kGraphAverage = 0, kGraphSum = 1, kGraphLastValue = 2 };

// Per database, the input's nodes (in view order) merged into buckets (each
// judged against the bucket's first node, at the local offset); one node per
// bucket appended to the output, the buckets still open at the end last, by
// database number.
void GroupByTimeInterval(const WebReportsGraphNodeList& input, TimeInterval interval, WebReportsGraphNodeList& output,
                         std::int32_t valueMode, GraphLabelMode style);
// The input's nodes in time order, those of one bucket (the stored times)
// summed into one node whose label lists their databases ("1, 3").
void GroupByDatabase(const WebReportsGraphNodeList& input, WebReportsGraphNodeList& output, TimeInterval interval,
                     GraphLabelMode style);
// The list becomes a grid from the start to the end by the interval, each
// slot the nearest data node or an empty node. A default ZonedTime start or
// end counts as not given; an empty list without a start stays empty.
void FillEmptyTimeNodes(WebReportsGraphNodeList& list, TimeInterval interval, const ZonedTime& start,
                        const ZonedTime& end, GraphLabelMode style);
