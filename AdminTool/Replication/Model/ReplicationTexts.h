#pragma once
// The replication screens' texts and the small computations behind them: a
// server's label, a link's distance, the interval presets, the expected
// latency of a server towards the selected one, the shortened error text,
// and the distance choices of the combos.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Database/Queries/Replication/ReplicationGraph.h"

using PredecessorMap = std::map<ReplicationServerID, ReplicationServerID>;

// "DNS (ID)".
std::string ServerLabel(const ReplicationGraph& graph, ReplicationServerID id);
// Absent or 0 "<no connection>", 1 "1 (Primary Connection)", 100
// "100 (Secondary Connection)", 10000 "10000 (Tertiary Connection)", any
// other value in decimal.
std::string DistanceText(std::optional<std::int32_t> distance);
// The interval in words ("1 minute, 30 seconds"); 24 hours reads as one day.
std::string IntervalText(TimeInterval interval);

// The thirteen replication intervals offered, in seconds: 15 s to 24 h.
const std::vector<std::int64_t>& IntervalPresetSeconds();

// The weight of the edge, absent when there is none.
std::optional<std::int32_t> EdgeWeightOf(const ReplicationGraph& graph, ReplicationServerID src,
                                         ReplicationServerID dst);

// The time data from the server takes to reach the selected one along the
// shortest-path tree: the intervals of every server on the way after the
// server itself, the selected one included; 0 when it has no way.
TimeInterval ExpectedLatency(const ReplicationGraph& graph, const PredecessorMap& predecessors,
                             ReplicationServerID server, ReplicationServerID selected);

// The text after the last group in square brackets of an error
// (".*(?:\[.*\])+(.*)"), the whole text when it has none.
std::string ShortenedErrorText(const std::string& error);

// The distances the tab offers: 0, 1, 100, 10000 and every edge's weight, in
// ascending order.
std::vector<std::int32_t> DistanceChoices(const ReplicationGraph& graph);
// The link priorities the editor offers: 1, 100, 10000 and every edge's
// weight (0 only when some edge has it), in ascending order; the combo shows
// them sorted by text.
std::vector<std::int32_t> LinkPriorityChoices(const ReplicationGraph& graph);

// A distance typed into the tab's combo: the whole text a 32-bit signed
// decimal integer, nothing else.
std::optional<std::int32_t> ParseTypedDistance(const std::string& text);
// A priority typed into the editor's combo: digits only, 0 to 2147483647.
std::optional<std::int32_t> ParseTypedPriority(const std::string& text);
