#include "Database/Queries/Statistics/UpdateStatistics.h"

#include <sqlext.h>

#include <cmath>
#include <limits>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Sharewell/Log/RequirementCheck.h"

double ClampStatistic(double x) {
    if (std::isfinite(x)) return x;
    if (x == std::numeric_limits<double>::infinity()) return std::numeric_limits<double>::max();
    if (x == -std::numeric_limits<double>::infinity()) return std::numeric_limits<double>::lowest();
    // A NaN: the database decides what to make of it.
    ReportRequirementFailure("false", __FILE__, __LINE__);
    return x;
}

double StatisticsPositiveLimit() {
    static const double limit = ClampStatistic(std::numeric_limits<double>::infinity());
    return limit;
}

double StatisticsNegativeLimit() {
    static const double limit = ClampStatistic(-std::numeric_limits<double>::infinity());
    return limit;
}

namespace {

// The 13 statistics that every sample and non-sample carries, in parameter
// order.
struct StatisticSums {
    double values[13];
};

template <typename Record>
StatisticSums ClampedSums(const Record& r) {
    return StatisticSums{{ClampStatistic(r.success), ClampStatistic(r.sumV_1), ClampStatistic(r.sumV_X),
                          ClampStatistic(r.sumV_X2), ClampStatistic(r.sumV_X3), ClampStatistic(r.sumV_X4),
                          ClampStatistic(r.sumV_XIsNonZero), ClampStatistic(r.sumV_LnAbsX),
                          ClampStatistic(r.sumV_Ln2AbsX), ClampStatistic(r.sumV_Ln3AbsX),
                          ClampStatistic(r.sumV_Ln4AbsX), ClampStatistic(r.minV_X), ClampStatistic(r.maxV_X)}};
}

// The row buffer every parameter of one statement is bound to.
struct StatisticsRowBuffer {
    std::int32_t siteID = 0;
    std::int32_t analysisID = 0;
    std::int32_t propertyID = 0;
    std::int32_t computerID = 0;
    std::int64_t reportNumber = 0;
    std::uint8_t starting = 0;
    double firstTime = 0;
    double secondTime = 0;
    StatisticSums sums{};
    double positiveInfinity = 0;
    double negativeInfinity = 0;

    template <typename Record>
    void SetKey(const Record& r) {
        siteID = r.siteID;
        analysisID = r.analysisID;
        propertyID = r.propertyID;
        computerID = r.computerID;
        // The unsigned report number widened with a zero high word.
        reportNumber = static_cast<std::int64_t>(r.reportNumber);
    }
};

void BindKey(ODBCParameterBinder& binder, const StatisticsRowBuffer& row) {
    binder.BindInteger(row.siteID);
    binder.BindInteger(row.analysisID);
    binder.BindInteger(row.propertyID);
    binder.BindInteger(row.computerID);
    binder.BindBigInteger(row.reportNumber);
}

void BindSumsAndLimits(ODBCParameterBinder& binder, const StatisticsRowBuffer& row) {
    for (const double& value : row.sums.values) binder.BindDouble(value);
    binder.BindDouble(row.positiveInfinity);
    binder.BindDouble(row.negativeInfinity);
}

void SetLimits(StatisticsRowBuffer& row) {
    row.positiveInfinity = StatisticsPositiveLimit();
    row.negativeInfinity = StatisticsNegativeLimit();
}

}  // namespace

void AddStatisticalSamples(SQLHDBC connection, const std::vector<StatisticalSample>& samples) {
    if (samples.empty()) return;
    ODBCStatement statement(connection);
    StatisticsRowBuffer row;
    ODBCParameterBinder binder(statement);
    BindKey(binder, row);
    binder.BindTinyInteger(row.starting);
    binder.BindDouble(row.firstTime);
    BindSumsAndLimits(binder, row);
    statement.Prepare("{call statistics_addSample(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)}");
    SetLimits(row);
    for (const StatisticalSample& sample : samples) {
        row.SetKey(sample);
        row.starting = sample.starting;
        row.firstTime = sample.time;
        row.sums = ClampedSums(sample);
        statement.ExecuteAndCloseCursor();
    }
}

void AddStatisticalNonSamples(SQLHDBC connection, const std::vector<StatisticalNonSample>& samples) {
    if (samples.empty()) return;
    ODBCStatement statement(connection);
    StatisticsRowBuffer row;
    ODBCParameterBinder binder(statement);
    BindKey(binder, row);
    binder.BindDouble(row.firstTime);
    binder.BindDouble(row.secondTime);
    BindSumsAndLimits(binder, row);
    statement.Prepare("{call statistics_addNonSample(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)}");
    SetLimits(row);
    for (const StatisticalNonSample& sample : samples) {
        row.SetKey(sample);
        row.firstTime = sample.startTime;
        row.secondTime = sample.endTime;
        row.sums = ClampedSums(sample);
        statement.ExecuteAndCloseCursor();
    }
}

void ExtendStatisticalSamples(SQLHDBC connection, const std::vector<SampleExtension>& extensions) {
    if (extensions.empty()) return;
    ODBCStatement statement(connection);
    StatisticsRowBuffer row;
    ODBCParameterBinder binder(statement);
    BindKey(binder, row);
    binder.BindDouble(row.firstTime);
    binder.BindDouble(row.positiveInfinity);
    binder.BindDouble(row.negativeInfinity);
    statement.Prepare("{call statistics_extendSample(?,?,?,?,?,?,?,?)}");
    SetLimits(row);
    for (const SampleExtension& extension : extensions) {
        row.SetKey(extension);
        row.firstTime = extension.time;
        statement.ExecuteAndCloseCursor();
    }
}

void AggregateStatisticsBins(SQLHDBC connection) {
    ExecuteSQLStatement(connection, "{call statistics_timewiseAggregateBins}");
}
