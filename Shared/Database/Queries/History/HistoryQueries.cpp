/*
 * Reads the history tables through ODBC into maps and series for the charts. The two count queries
 * store each row under its time, converted from the SQL timestamp to an Instant. The bin query
 * binds the three parts of the property ID, collects the bins of all origin servers and hands them
 * to MergeStatisticalBins, which sorts and joins them. Columns are read in the order of the select
 * list, so a statement and its reading loop must change together.
 */
#include "Database/Queries/History/HistoryQueries.h"

#include <limits>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Queries/Objects/ObjectRows.h"

namespace {

// After server, start and duration, the position of a column is its index in
// StatisticalBin::Values: IntegralT_SumC_1 is index 1 and MaxT_MaxC_MaxV_X index 23. The rules for
// combining bins go by that index, so moving a column here would combine it wrongly.
const char kBins[] =
    "SELECT OriginServerID,        StartTime, \t\tDuration, \t\tIntegralT_SumC_SampleRate, \t\tIntegralT_SumC_1, "
    "\t\tIntegralT_SumC_SampleInterval, \t\tIntegralT_SumC_T, \t\tIntegralT_SumC_T2, \t\tIntegralT_SumC_Success, "
    "\t\tIntegralT_SumC_SumV_1, \t\tIntegralT_SumC_SumV_X, \t\tIntegralT_SumC_SumV_X2, \t\tIntegralT_SumC_SumV_X3, "
    "\t\tIntegralT_SumC_SumV_X4, \t\tIntegralT_SumC_SumV_T, \t\tIntegralT_SumC_SumV_T2, \t\tIntegralT_SumC_SumV_TX, "
    "\t\tIntegralT_SumC_SumV_XIsNonZero, \t\tIntegralT_SumC_SumV_LnAbsX, \t\tIntegralT_SumC_SumV_Ln2AbsX, "
    "\t\tIntegralT_SumC_SumV_Ln3AbsX, \t\tIntegralT_SumC_SumV_Ln4AbsX, \t\tIntegralT_SumC_SumV_TXIsNonZero, "
    "\t\tIntegralT_SumC_SumV_T2XIsNonZero, \t\tIntegralT_SumC_SumV_TLnAbsX, \t\tMinT_MinC_MinV_X, "
    "\t\tMaxT_MaxC_MaxV_X, \t\tMinT_MinC_SumV_X, \t\tMaxT_MaxC_SumV_X, \t\tMinT_SumC_SumV_X, \t\tMaxT_SumC_SumV_X "
    "FROM STATISTICAL_BINS  WHERE SiteID     = ?   AND AnalysisID = ?   AND PropertyID = ? ";

// Turns the largest finite double, about 1.797e308, into infinity and its negative into minus
// infinity. A NaN fails both comparisons and is returned unchanged.
double Saturated(double value) {
    constexpr double kLargest = std::numeric_limits<double>::max();
    if (value >= kLargest) return std::numeric_limits<double>::infinity();
    if (value <= -kLargest) return -std::numeric_limits<double>::infinity();
    return value;
}

}  // namespace

void FetchHistoricalComputerCounts(SQLHDBC connection, std::map<Instant, std::uint32_t>& counts) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect("select Time, ComputerCount from HISTORICAL_COMPUTER_COUNTS");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        const Instant time = Instant::FromZonedTime(ConvertFromSQLTimeStamp(columns.Timestamp()));
        counts[time] = static_cast<std::uint32_t>(columns.Integer());
    }
}

void FetchHistoricalPatchelCounts(SQLHDBC connection, std::map<Instant, HistoricalPatchelCount>& counts) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect("select Time, Severity, RelevantPatchels from HISTORICAL_PATCHEL_COUNTS");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        const Instant time = Instant::FromZonedTime(ConvertFromSQLTimeStamp(columns.Timestamp()));
        std::string severity = MemoryText(columns.OptionalText());
        const std::int32_t count = columns.Integer();
        // The rows of one time, one for each severity, gather in a single entry, which the first
        // of them creates. A repeated severity replaces the earlier count.
        HistoricalPatchelCount& entry = counts[time];
        entry.Time = time;
        entry.Counts[std::move(severity)] = count;
    }
}

void FetchStatisticalBins(SQLHDBC connection, const RetrievedPropertyID& property,
                          std::vector<TimedStatisticalBin>& series) {
    ODBCStatement statement(connection);
    statement.Prepare(kBins);
    ODBCParameters parameters(statement);
    // The parameters are bound in the order of the question marks: site, analysis, property.
    parameters.Integer(property.SiteID);
    parameters.Integer(property.AnalysisID);
    parameters.Integer(property.PropertyID);
    statement.Execute();
    std::vector<ServerStatisticalBin> bins;
    ODBCColumnReader columns(statement);
    const StatisticalBin empty = StatisticalBin::MakeEmpty();
    while (columns.Fetch()) {
        ServerStatisticalBin bin;
        bin.OriginServerID = columns.OptionalInteger().value_or(0);
        const std::optional<double> start = columns.OptionalDouble();
        const std::optional<double> duration = columns.OptionalDouble();
        // The remaining columns of such a row are left unread, and the next Fetch moves on to a
        // new row.
        if (!start || !duration) continue;
        bin.Start = *start;
        bin.End = *start + *duration;
        for (std::size_t i = 0; i < StatisticalBin::kValueCount; ++i) {
            const std::optional<double> value = columns.OptionalDouble();
            // The empty value leaves a sum or an extreme unchanged when servers are combined: 0
            // for a sum, plus infinity for a minimum.
            bin.Bin.Values[i] = value ? Saturated(*value) : empty.Values[i];
        }
        bins.push_back(bin);
    }
    MergeStatisticalBins(bins, series);
}
