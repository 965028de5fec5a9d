/*
 * Turns replication graph data into labels, choice lists and latencies, and typed text back into
 * numbers. The functions work on the graph handed to them and change nothing in it; what they keep
 * between calls is constant, the preset list and a compiled pattern. The fixed distances 1, 100
 * and 10000 recur in the labels and in both choice lists, so a new one has to be added in each
 * place.
 */
#include "AdminTool/Replication/Model/ReplicationTexts.h"

#include <boost/regex.hpp>
#include <charconv>
#include <limits>

#include "AdminTool/Utilities/IntervalText.h"

std::string ServerLabel(const ReplicationGraph& graph, ReplicationServerID id) {
    return graph.GetServer(id).DNS + " (" + std::to_string(id) + ")";
}

std::string DistanceText(std::optional<std::int32_t> distance) {
    // Absence is tested before the value is read, so the result of EdgeWeightOf can be passed
    // straight in.
    if (!distance || *distance == 0) return "<no connection>";
    switch (*distance) {
        case 1: return "1 (Primary Connection)";
        case 100: return "100 (Secondary Connection)";
        case 10000: return "10000 (Tertiary Connection)";
        default: return std::to_string(*distance);
    }
}

std::string IntervalText(TimeInterval interval) { return FormatIntervalInWords(interval); }

const std::vector<std::int64_t>& IntervalPresetSeconds() {
    static const std::vector<std::int64_t> presets = {15,   30,   60,    300,   600,   900,  1800,
                                                      3600, 7200, 10800, 21600, 43200, 86400};
    return presets;
}

std::optional<std::int32_t> EdgeWeightOf(const ReplicationGraph& graph, ReplicationServerID src,
                                         ReplicationServerID dst) {
    const auto found = graph.Edges.find({src, dst});
    if (found == graph.Edges.end()) return std::nullopt;
    return found->second.EdgeWeight;
}

// Walks from the server to the selected one, adding the interval of each server it arrives at.
// With predecessors 3 to 2 and 2 to 1, selected 1, and intervals of 30 s for 2 and 60 s for 1,
// server 3 gets 90 s. The selected server itself gets 0, because the loop does not run.
TimeInterval ExpectedLatency(const ReplicationGraph& graph, const PredecessorMap& predecessors,
                             ReplicationServerID server, ReplicationServerID selected) {
    std::int64_t sum = 0;
    ReplicationServerID at = server;
    // A tree has at most one step per server; a longer walk is a cycle.
    for (std::size_t steps = 0; at != selected; ++steps) {
        const auto found = predecessors.find(at);
        // An entry pointing to itself cannot lead further. Each failed walk gives the empty
        // interval, and the sum gathered so far is dropped.
        if (found == predecessors.end() || found->second == at || steps > predecessors.size()) return TimeInterval();
        at = found->second;
        const auto next = graph.Servers.find(at);
        if (next == graph.Servers.end()) return TimeInterval();
        sum += next->second.Interval.GetMicroseconds();
    }
    return TimeInterval(sum);
}

std::string ShortenedErrorText(const std::string& error) {
    // The greedy start runs to the last bracket group, and the capture takes the rest:
    // "[A][B]Login failed" gives "Login failed".
    static const boost::regex pattern(R"(.*(?:\[.*\])+(.*))");
    boost::smatch match;
    if (boost::regex_match(error, match, pattern)) return match[1].str();
    return error;
}

namespace {

// The set is a copy that sorts and removes duplicates: 0, 1, 100, 10000 with edge weights 100 and
// 250 gives 0, 1, 100, 250, 10000.
std::vector<std::int32_t> WithEdgeWeights(std::set<std::int32_t> values, const ReplicationGraph& graph) {
    for (const auto& [key, edge] : graph.Edges) values.insert(edge.EdgeWeight);
    return {values.begin(), values.end()};
}

}  // namespace

std::vector<std::int32_t> DistanceChoices(const ReplicationGraph& graph) {
    return WithEdgeWeights({0, 1, 100, 10000}, graph);
}

std::vector<std::int32_t> LinkPriorityChoices(const ReplicationGraph& graph) {
    return WithEdgeWeights({1, 100, 10000}, graph);
}

std::optional<std::int32_t> ParseTypedDistance(const std::string& text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // Reaching the end rules out trailing characters as in "12a", and the error code covers
    // overflow as in "2147483648". A leading minus is accepted, a leading plus or space is not.
    if (text.empty() || error != std::errc() || at != end) return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseTypedPriority(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // Refuses the minus sign that ParseTypedDistance would accept; overflow is still left to that
    // function.
    for (const char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    return ParseTypedDistance(text);
}
