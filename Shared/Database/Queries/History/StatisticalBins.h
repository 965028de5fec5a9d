#pragma once
// Statistical bins of retrieved-property values (the rows of
// STATISTICAL_BINS) and their merge into one time series: bins of several
// servers that cover one span are summed, a server's bins inside a wider bin
// are first combined across time, and gaps are filled with empty bins.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The 28 values of a bin, in the column order of STATISTICAL_BINS (columns
// 4 to 31). "IntegralT" values are integrated over the bin's time, "MinT",
// "MaxT" extremes over time; "SumC"/"MinC"/"MaxC" over computers; "SumV",
// "MinV", "MaxV" over one computer's values.
struct StatisticalBin {
    static constexpr std::size_t kValueCount = 28;
    std::array<double, kValueCount> Values{};

    // Sums 0, the extremes over computers and values at +infinity (minima)
    // and -infinity (maxima), the extremes over time of sums at 0.
    static StatisticalBin MakeEmpty();
    // The other bin covers the following time of the same server.
    void CombineAcrossTime(const StatisticalBin& other);
    // The other bin covers the same time on another server.
    void CombineAcrossServers(const StatisticalBin& other);

    bool operator==(const StatisticalBin&) const = default;
};

// One STATISTICAL_BINS row as read.
struct ServerStatisticalBin {
    std::int32_t OriginServerID = 0;
    double Start = 0;
    double End = 0;
    StatisticalBin Bin;
};

// One bin of the merged series.
struct TimedStatisticalBin {
    double Start = 0;
    double End = 0;
    StatisticalBin Bin;

    void CombineAcrossTime(const TimedStatisticalBin& other) { Bin.CombineAcrossTime(other.Bin); }
    void CombineAcrossServers(const TimedStatisticalBin& other) { Bin.CombineAcrossServers(other.Bin); }
};

// The sort order of bins before the merge: disjoint spans by time; spans that
// overlap on one server by start; across servers the longer bin first.
bool StatisticalBinPrecedes(const ServerStatisticalBin& x, const ServerStatisticalBin& y);

// Sorts the bins in place and appends the merged series. Bins of zero or
// negative length followed by a gap end the gap filling (no empty bins are
// made after them), so the series is always finite.
void MergeStatisticalBins(std::vector<ServerStatisticalBin>& bins, std::vector<TimedStatisticalBin>& result);
