/*
 * Holds chart values in nodes and reshapes lists of time nodes into the series a chart draws. Time
 * nodes can be merged per database into buckets, then across databases, and finally laid on a
 * regular grid. The two merging functions append copies to an output list and leave their input
 * alone, while the grid function replaces the nodes of the list it is given. They read lists
 * through the view, so each builds the view of its result before it ends, and the grid and the
 * per-database merge rely on the view being in time order.
 */
#include "WebReports/Web/Charts/GraphNodes.h"

#include <cstdio>
#include <set>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Clock.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Base/Text/DebugLog.h"

namespace {

ZonedTime AtOffset(ZonedTime time, std::int32_t offset) {
    time.ConvertToOffset(offset);
    return time;
}

std::int32_t LocalOffset() { return GetLocalUTCOffset(); }

// One shared node stands in for positions that hold no time node, which lets callers keep a
// reference without a null test.
const WebReportsGraphNodeTime& BlankTimeNode() {
    static const WebReportsGraphNodeTime blank;
    return blank;
}

bool IsUnset(const ZonedTime& time) { return time == ZonedTime(); }

}  // namespace

// ---- Nodes ----

WebReportsGraphNode::~WebReportsGraphNode() = default;

void WebReportsGraphNode::AddAverage(const std::string& series, double number) {
    const auto found = values_.find(series);
    if (found == values_.end()) {
        SetValue(series, number);
        return;
    }
    GraphNodeValue& value = found->second;
    // Weights the old mean by its samples: a mean of 4 over 2 samples and a new 10 give (10 + 2 *
    // 4) / 3 = 6. The count must rise after this line, which still needs the old one.
    value.value = (number + value.count * value.value) / (value.count + 1);
    ++value.count;
}

void WebReportsGraphNode::AddSum(const std::string& series, double number) {
    const auto found = values_.find(series);
    if (found == values_.end()) {
        SetValue(series, number);
        return;
    }
    found->second.value += number;
    // The sum itself does not use the count; it is kept so that a later AddAverage on the series
    // weights it by its samples.
    ++found->second.count;
}

double WebReportsGraphNode::GetValue(const std::string& series) const {
    const auto found = values_.find(series);
    // A missing series is an error here and not a zero, so callers that cannot be sure ask
    // HasValue first.
    if (found == values_.end()) throw ExceptionPL("Trying to access a y-value that is not defined...");
    return found->second.value;
}

WebReportsGraphNodeString::WebReportsGraphNodeString(const std::string& text, double number)
    : WebReportsGraphNode(text, text) {
    SetDefaultValue(number);
}

WebReportsGraphNodeString::WebReportsGraphNodeString(std::string label, double number, std::string keyText)
    : WebReportsGraphNode(std::move(label), std::move(keyText)) {
    SetDefaultValue(number);
}

WebReportsGraphNodeTime::WebReportsGraphNodeTime(const ZonedTime& time, GraphLabelMode style) { SetTime(time, style); }

ZonedTime WebReportsGraphNodeTime::GetLocalTime() const { return AtOffset(time_, LocalOffset()); }

void WebReportsGraphNodeTime::SetTime(const ZonedTime& time, GraphLabelMode style) {
    // Stored before the axis text is made, because SetKeyTextFromTime reads this member.
    time_ = time;
    timeSet_ = true;
    SetKeyTextFromTime(style);
}

// The text is fixed with the local offset of this moment and is not renewed when the offset
// changes later. The node's label is left alone.
void WebReportsGraphNodeTime::SetKeyTextFromTime(GraphLabelMode style) {
    const ZonedTime local = GetLocalTime();
    char text[64] = "";
    switch (style) {
        case 0:
            std::snprintf(text, sizeof text, "%04i-%02i-%02i %02i:%02i", static_cast<int>(local.year), local.month,
                          local.day, local.hour, local.minute);
            break;
        case 1: std::snprintf(text, sizeof text, "     %02i:%02i", local.hour, local.minute); break;
        case 2:
            std::snprintf(text, sizeof text, "%04i-%02i-%02i", static_cast<int>(local.year), local.month, local.day);
            break;
        default: break;
    }
    SetKeyText(text);
}

// ---- Lists ----

int CompareRowsByColumn(const GraphNodePointer& a, const GraphNodePointer& b, const RowSortContext&,
                        const ReportColumn& column) {
    // Nodes have a single sortable column, their axis text, so another kind is refused rather than
    // sorted by the wrong text.
    if (column.kind != 0) throw UnknownColumnException();
    return CompareSortValues(a->GetKeyText(), b->GetKeyText());
}

void WebReportsGraphNodeList::AddTimeNode(const WebReportsGraphNodeTime& node) {
    // The node is copied, so the caller may go on changing or reusing its own, as the grouping
    // functions do.
    Add(std::make_shared<WebReportsGraphNodeTime>(node));
}

void WebReportsGraphNodeList::AddStringNode(const WebReportsGraphNode& node) {
    auto added = std::make_shared<WebReportsGraphNodeString>(node.GetLabel(), node.GetKeyText());
    added->SetDatabase(node.GetDatabase());
    AddToNode(added, node);
}

void WebReportsGraphNodeList::AddToNode(const GraphNodePointer& node, const WebReportsGraphNode& source) {
    node->ClearValues();
    for (const auto& [series, value] : source.GetValues()) {
        // Only the number is taken over. SetValue starts the count at 1, so a mean of 3 samples
        // weighs as a single sample from here on.
        node->SetValue(series, value.value);
    }
    Add(node);
}

const WebReportsGraphNodeTime& TimeNodeAt(const WebReportsGraphNodeList& list, std::size_t index) {
    // The reference returned points into the list's node and is good only as long as that node
    // lives.
    const auto* node = dynamic_cast<const WebReportsGraphNodeTime*>(list.At(index).get());
    return node != nullptr ? *node : BlankTimeNode();
}

void WebReportsGraphNodeList::SortByTime() {
    SortView([](const GraphNodePointer& a, const GraphNodePointer& b) {
        const auto* timeA = dynamic_cast<const WebReportsGraphNodeTime*>(a.get());
        const auto* timeB = dynamic_cast<const WebReportsGraphNodeTime*>(b.get());
        return (timeA ? timeA->GetTime() : ZonedTime()).IsBefore(timeB ? timeB->GetTime() : ZonedTime());
    });
}

// ---- Buckets ----

bool IsSameTimeBucket(const ZonedTime& a, const ZonedTime& b, TimeInterval interval) {
    const bool sameDate = a.year == b.year && a.month == b.month && a.day == b.day;
    // The interval picks a calendar unit, not a length: 15 minutes still compares whole hours, and
    // 3 days compares weeks. The tests run from short to long, so each one may assume the interval
    // exceeds the limits before it.
    if (interval <= kOneHour) return sameDate && a.hour == b.hour;
    if (interval <= kOneDay) return sameDate;
    if (interval <= kOneWeek) return StartOfWeek(a).Equals(StartOfWeek(b));
    return true;
}

void SetTimeToBucketStart(WebReportsGraphNodeTime& node, const ZonedTime& time, TimeInterval interval,
                          GraphLabelMode style) {
    ZonedTime start = AtOffset(time, LocalOffset());
    if (interval <= kOneWeek) {
        // For Wednesday 2007-03-07 14:30 local time, an hour gives 14:00, a day gives 00:00 of
        // that date and a week gives Sunday 2007-03-04 00:00.
        if (interval > kOneDay) start = StartOfWeek(start);
        if (interval > kOneHour) start.hour = 0;
        start.minute = 0;
        start.second = 0;
    }
    // Converted only after the fields are cleared, since the bucket's limits are those of local
    // time.
    start.ConvertToOffset(0);
    node.SetTime(start, style);
}

void GroupByTimeInterval(const WebReportsGraphNodeList& input, TimeInterval interval, WebReportsGraphNodeList& output,
                         std::int32_t valueMode, GraphLabelMode style) {
    LogDebugLine("Grouping data by time interval...");
    // One open bucket per database, so nodes of several databases may alternate in the input. A
    // bucket keeps its first node's time until it is closed.
    std::map<std::int32_t, WebReportsGraphNodeTime> open;
    const auto closeGroup = [&](WebReportsGraphNodeTime& group) {
        SetTimeToBucketStart(group, group.GetTime(), interval, style);
        output.AddTimeNode(group);
    };
    for (std::size_t i = 0; i < input.Size(); ++i) {
        const WebReportsGraphNodeTime& node = TimeNodeAt(input, i);
        const auto found = open.find(node.GetDatabase());
        if (found == open.end()) {
            open.emplace(node.GetDatabase(), node);
            continue;
        }
        WebReportsGraphNodeTime& group = found->second;
        // Only the open bucket is compared. Nodes of a database therefore have to come in time
        // order; one that returns to an earlier hour would open a second bucket for it.
        if (!IsSameTimeBucket(group.GetLocalTime(), node.GetLocalTime(), interval)) {
            closeGroup(group);
            // The assignment replaces time, values and counts together, so nothing of the closed
            // bucket carries over.
            group = node;
            continue;
        }
        for (const auto& [series, value] : node.GetValues()) {
            // Values 2, 4 and 9 in one bucket give 5 as average, 15 as sum and 9 as last value. A
            // series that the first node lacks is added by its first sample in these three modes.
            switch (valueMode) {
                case kGraphAverage: group.AddAverage(series, value.value); break;
                case kGraphSum: group.AddSum(series, value.value); break;
                case kGraphLastValue: group.SetValue(series, value.value); break;
                default: break;  // the bucket keeps its first node's values
            }
        }
    }
    for (auto& [database, group] : open) closeGroup(group);
    output.BuildView();
    LogDebugLine("Done grouping data by time interval...");
}

void GroupByDatabase(const WebReportsGraphNodeList& input, WebReportsGraphNodeList& output, TimeInterval interval,
                     GraphLabelMode style) {
    // The run below starts from node 0, so an empty input has to leave here; the output is not
    // touched.
    if (input.Size() == 0) return;
    LogDebugLine("Grouping data by database...");
    // Sorting happens on a copy, which leaves the order of the input's view as it was.
    WebReportsGraphNodeList sorted = input;
    sorted.SortByTime();
    struct Run {
        ZonedTime time;
        std::map<std::string, double> sums;
        // A set names each database once and in ascending order, however many of its nodes fall
        // into the run.
        std::set<std::int32_t> databases;
    };
    const auto start = [](const WebReportsGraphNodeTime& node) {
        Run run{node.GetTime(), {}, {node.GetDatabase()}};
        for (const auto& [series, value] : node.GetValues()) run.sums[series] = value.value;
        return run;
    };
    const auto emit = [&](const Run& run) {
        // The merged node carries the time of the run's first node. Its database number stays at
        // the default -1, as only the label tells which databases took part.
        WebReportsGraphNodeTime node(run.time, style);
        for (const auto& [series, sum] : run.sums) node.SetValue(series, sum);
        std::string label;
        for (std::int32_t database : run.databases) label += (label.empty() ? "" : ", ") + std::to_string(database);
        node.SetLabel(label);
        output.AddTimeNode(node);
    };
    Run run = start(TimeNodeAt(sorted, 0));
    for (std::size_t i = 1; i < sorted.Size(); ++i) {
        const WebReportsGraphNodeTime& node = TimeNodeAt(sorted, i);
        if (IsSameTimeBucket(run.time, node.GetTime(), interval)) {
            // A series that is new to the run starts from 0, so databases need not share the same
            // series.
            for (const auto& [series, value] : node.GetValues()) run.sums[series] += value.value;
            run.databases.insert(node.GetDatabase());
        } else {
            emit(run);
            run = start(node);
        }
    }
    // The loop emits a run only when the next one begins, so the last is still open here.
    emit(run);
    output.BuildView();
    LogDebugLine("Done grouping data by database...");
}

void FillEmptyTimeNodes(WebReportsGraphNodeList& list, TimeInterval interval, const ZonedTime& start,
                        const ZonedTime& end, GraphLabelMode style) {
    LogDebugLine("Fill list with empty time nodes...");
    WebReportsGraphNodeList result;
    const std::int32_t local = LocalOffset();
    // Tested on the times as given, before they are turned to the local offset for the comparisons
    // below.
    const bool hasStart = !IsUnset(start);
    const bool hasEnd = !IsUnset(end);
    const ZonedTime startLocal = AtOffset(start, local);
    const ZonedTime endLocal = AtOffset(end, local);
    const std::int64_t step = interval.GetSeconds();
    // A step of zero or less would never move the cursor forward, and the loops below would not
    // end.
    if ((list.Size() == 0 && !hasStart) || step <= 0) {
        // Nothing to lay a grid from (or no step to lay it with): the list stays.
        list.BuildView();
        LogDebugLine("Done filling list with empty time nodes...");
        return;
    }

    // With an empty list a blank node of 1970 takes this place; its distance from a present-day
    // start is far beyond a usual step, so the slot gets an empty node.
    WebReportsGraphNodeTime previous = list.Size() > 0 ? TimeNodeAt(list, 0) : WebReportsGraphNodeTime();
    std::size_t next = list.Size() > 0 ? 1 : 0;
    ZonedTime last;
    ZonedTime cursor = hasStart ? startLocal : previous.GetLocalTime();

    const auto addEmpty = [&](const ZonedTime& at) {
        result.AddTimeNode(WebReportsGraphNodeTime(at, style));
        last = at;
    };
    // Fills the slot at the cursor. A node a full step away, or one just placed, yields an empty
    // node, so no data node stands in for two slots in a row. A placed node keeps its own time:
    // with an hourly step, a node of 12:10 serves the slot 12:00 but stays at 12:10.
    const auto place = [&](std::int64_t distance, const WebReportsGraphNodeTime& node) {
        if (step <= distance || last.Equals(node.GetLocalTime())) {
            if (!last.Equals(cursor)) addEmpty(cursor);
        } else {
            result.AddTimeNode(node);
            last = node.GetLocalTime();
        }
    };

    // Slots before the first data node are empty, up to the first slot at or after it.
    while (cursor.IsBefore(previous.GetLocalTime())) {
        addEmpty(cursor);
        cursor.AddSeconds(step);
    }
    for (std::size_t i = next; i < list.Size(); ++i) {
        const WebReportsGraphNodeTime& node = TimeNodeAt(list, i);
        const ZonedTime time = node.GetLocalTime();
        if (hasEnd && endLocal.IsBefore(time)) continue;
        // Hourly slots from 10:00 with nodes at 10:00 and 12:10: slot 10:00 takes the first node,
        // 11:00 is 60 minutes from it and stays empty, and 12:00 takes the second. At equal
        // distance the earlier node wins.
        while (!time.IsBefore(cursor)) {
            const std::int64_t fromPrevious = cursor.SecondsSince(previous.GetLocalTime());
            const std::int64_t toNext = time.SecondsSince(cursor);
            if (fromPrevious > toNext)
                place(toNext, node);
            else
                place(fromPrevious, previous);
            cursor.AddSeconds(step);
        }
        // Also reached when no slot lay before the node, so of several nodes between two slots
        // only the latest remains a candidate for the next slot.
        previous = node;
    }
    const ZonedTime lastTime = previous.GetLocalTime();
    // One slot past the last node is still to be filled, unless the node or that slot lies after
    // the end.
    if (!(hasEnd && (endLocal.IsBefore(lastTime) || endLocal.IsBefore(cursor)))) {
        place(cursor.SecondsSince(lastTime), previous);
        cursor.AddSeconds(step);
    }
    if (hasEnd) {
        // The end itself gets no empty node here: an empty list from 10:00 to 13:00 by the hour
        // yields 10:00, 11:00 and 12:00.
        while (cursor.IsBefore(endLocal)) {
            addEmpty(cursor);
            cursor.AddSeconds(step);
        }
    }
    result.BuildView();
    list.TakeOverNodes(std::move(result));
    list.SetName(result.GetName());
    LogDebugLine("Done filling list with empty time nodes...");
}
