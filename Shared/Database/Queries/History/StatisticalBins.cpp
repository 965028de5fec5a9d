/*
 * Joins the bins of several servers into one series ordered by time. Each of the values in a bin
 * has its own rule for combining, chosen by index, once for successive bins of one server and once
 * for bins of different servers. The merge sorts the bins, takes the next one as accumulator,
 * folds into it those that end within its span, and fills the gap up to the following bin with
 * empty ones.
 */
#include "Database/Queries/History/StatisticalBins.h"

#include <algorithm>
#include <limits>

namespace {

enum class Rule { Add, Minimum, Maximum };

// How one value is combined, and the value it has in a bin without data.
struct ColumnRules {
    double empty;
    Rule acrossTime;
    Rule acrossServers;
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Values 0 to 21 are sums in both directions. Values 26 and 27 are extremes over time but add
// across servers: minima of 2 and 3 from two servers give 5. Their empty value is therefore 0 and
// not an infinity.
constexpr ColumnRules RulesOf(std::size_t index) {
    if (index <= 21) return {0, Rule::Add, Rule::Add};
    switch (index) {
        case 22: return {kInfinity, Rule::Minimum, Rule::Minimum};
        case 23: return {-kInfinity, Rule::Maximum, Rule::Maximum};
        case 24: return {kInfinity, Rule::Minimum, Rule::Minimum};
        case 25: return {-kInfinity, Rule::Maximum, Rule::Maximum};
        case 26: return {0, Rule::Minimum, Rule::Add};
        default: return {0, Rule::Maximum, Rule::Add};
    }
}

// A minimum keeps the first value unless the second is strictly less, a
// maximum unless it is strictly greater, so a NaN never replaces a value.
double Apply(Rule rule, double first, double second) {
    switch (rule) {
        case Rule::Add: return first + second;
        case Rule::Minimum: return second < first ? second : first;
        case Rule::Maximum: return second > first ? second : first;
    }
    return first;
}

}  // namespace

StatisticalBin StatisticalBin::MakeEmpty() {
    StatisticalBin bin;
    for (std::size_t i = 0; i < kValueCount; ++i) bin.Values[i] = RulesOf(i).empty;
    return bin;
}

void StatisticalBin::CombineAcrossTime(const StatisticalBin& other) {
    for (std::size_t i = 0; i < kValueCount; ++i) Values[i] = Apply(RulesOf(i).acrossTime, Values[i], other.Values[i]);
}

void StatisticalBin::CombineAcrossServers(const StatisticalBin& other) {
    for (std::size_t i = 0; i < kValueCount; ++i) {
        Values[i] = Apply(RulesOf(i).acrossServers, Values[i], other.Values[i]);
    }
}

// Separate spans go by time. Where spans overlap, bins of one server go by start, and of different
// servers the longer goes first, so 0 to 10 precedes another server's 0 to 5 and can take it in.
bool StatisticalBinPrecedes(const ServerStatisticalBin& x, const ServerStatisticalBin& y) {
    if (y.Start >= x.End) return true;
    if (x.Start >= y.End) return false;
    if (x.OriginServerID == y.OriginServerID) return x.Start < y.Start;
    return x.End - x.Start > y.End - y.Start;
}

void MergeStatisticalBins(std::vector<ServerStatisticalBin>& bins, std::vector<TimedStatisticalBin>& result) {
    // The order is not a strict weak order for every input (overlapping
    // bins of several servers), so a sort that tolerates that is used.
    std::stable_sort(bins.begin(), bins.end(), [](const ServerStatisticalBin& x, const ServerStatisticalBin& y) {
        // Two bins of zero length at the same moment each precede the other; the second test makes
        // them equal, as a sort needs.
        return StatisticalBinPrecedes(x, y) && !StatisticalBinPrecedes(y, x);
    });
    std::size_t cursor = 0;
    while (cursor < bins.size()) {
        TimedStatisticalBin accumulator{bins[cursor].Start, bins[cursor].End, bins[cursor].Bin};
        ++cursor;
        // A bin that ends later, such as 5 to 15 after 0 to 10, is left for the outer loop and
        // starts an entry of its own.
        while (cursor < bins.size() && bins[cursor].End <= accumulator.End) {
            const std::int32_t server = bins[cursor].OriginServerID;
            TimedStatisticalBin group{accumulator.Start, accumulator.End, bins[cursor].Bin};
            ++cursor;
            // Neighbouring bins of one server are first combined over time, and only their total
            // is combined across servers. For value 26, 4 and 3 from one server must give the
            // minimum 3 before it is added to the other servers' values.
            while (cursor < bins.size() && bins[cursor].OriginServerID == server &&
                   bins[cursor].End <= accumulator.End) {
                group.Bin.CombineAcrossTime(bins[cursor].Bin);
                ++cursor;
            }
            accumulator.CombineAcrossServers(group);
        }
        result.push_back(accumulator);
        const double length = accumulator.End - accumulator.Start;
        // With no length, the filling loop below would never move its end forward and would not
        // finish.
        if (length <= 0) continue;
        // Each empty bin starts where the last entry ended and has its length, until the end
        // reaches the start of the next bin.
        while (cursor < bins.size() && accumulator.End < bins[cursor].Start) {
            accumulator = TimedStatisticalBin{accumulator.End, accumulator.End + length, StatisticalBin::MakeEmpty()};
            result.push_back(accumulator);
        }
    }
}
