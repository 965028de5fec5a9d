#include "Database/Queries/Statistics/UpdateStatistics.h"

#include <sqlext.h>

#include <cmath>
#include <limits>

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
    SQLINTEGER siteID = 0;
    SQLINTEGER analysisID = 0;
    SQLINTEGER propertyID = 0;
    SQLINTEGER computerID = 0;
    SQLBIGINT reportNumber = 0;
    SQLCHAR starting = 0;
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
        reportNumber = static_cast<SQLBIGINT>(r.reportNumber);
    }
};

class ParameterBinder {
public:
    explicit ParameterBinder(ODBCStatement& statement) : statement_(statement) {}

    void Integer(SQLINTEGER& value) { Bind(SQL_C_SLONG, SQL_INTEGER, &value); }
    void BigInteger(SQLBIGINT& value) { Bind(SQL_C_SBIGINT, SQL_BIGINT, &value); }
    void Byte(SQLCHAR& value) { Bind(SQL_C_UTINYINT, SQL_TINYINT, &value); }
    void Double(double& value) { Bind(SQL_C_DOUBLE, SQL_DOUBLE, &value); }

private:
    void Bind(SQLSMALLINT cType, SQLSMALLINT sqlType, SQLPOINTER value) {
        statement_.CheckReturnCode(
            SQLBindParameter(statement_, ++next_, SQL_PARAM_INPUT, cType, sqlType, 0, 0, value, 0, nullptr));
    }

    ODBCStatement& statement_;
    SQLUSMALLINT next_ = 0;
};

void BindKey(ParameterBinder& binder, StatisticsRowBuffer& row) {
    binder.Integer(row.siteID);
    binder.Integer(row.analysisID);
    binder.Integer(row.propertyID);
    binder.Integer(row.computerID);
    binder.BigInteger(row.reportNumber);
}

void BindSumsAndLimits(ParameterBinder& binder, StatisticsRowBuffer& row) {
    for (double& value : row.sums.values) binder.Double(value);
    binder.Double(row.positiveInfinity);
    binder.Double(row.negativeInfinity);
}

void SetLimits(StatisticsRowBuffer& row) {
    row.positiveInfinity = StatisticsPositiveLimit();
    row.negativeInfinity = StatisticsNegativeLimit();
}

void ExecuteRecord(ODBCStatement& statement) {
    statement.Execute();
    statement.CloseCursor();
}

}  // namespace

void AddStatisticalSamples(SQLHDBC connection, const std::vector<StatisticalSample>& samples) {
    if (samples.empty()) return;
    ODBCStatement statement(connection);
    StatisticsRowBuffer row;
    ParameterBinder binder(statement);
    BindKey(binder, row);
    binder.Byte(row.starting);
    binder.Double(row.firstTime);
    BindSumsAndLimits(binder, row);
    statement.Prepare("{call statistics_addSample(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)}");
    SetLimits(row);
    for (const StatisticalSample& sample : samples) {
        row.SetKey(sample);
        row.starting = sample.starting;
        row.firstTime = sample.time;
        row.sums = ClampedSums(sample);
        ExecuteRecord(statement);
    }
}

void AddStatisticalNonSamples(SQLHDBC connection, const std::vector<StatisticalNonSample>& samples) {
    if (samples.empty()) return;
    ODBCStatement statement(connection);
    StatisticsRowBuffer row;
    ParameterBinder binder(statement);
    BindKey(binder, row);
    binder.Double(row.firstTime);
    binder.Double(row.secondTime);
    BindSumsAndLimits(binder, row);
    statement.Prepare("{call statistics_addNonSample(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)}");
    SetLimits(row);
    for (const StatisticalNonSample& sample : samples) {
        row.SetKey(sample);
        row.firstTime = sample.startTime;
        row.secondTime = sample.endTime;
        row.sums = ClampedSums(sample);
        ExecuteRecord(statement);
    }
}

void ExtendStatisticalSamples(SQLHDBC connection, const std::vector<SampleExtension>& extensions) {
    if (extensions.empty()) return;
    ODBCStatement statement(connection);
    StatisticsRowBuffer row;
    ParameterBinder binder(statement);
    BindKey(binder, row);
    binder.Double(row.firstTime);
    binder.Double(row.positiveInfinity);
    binder.Double(row.negativeInfinity);
    statement.Prepare("{call statistics_extendSample(?,?,?,?,?,?,?,?)}");
    SetLimits(row);
    for (const SampleExtension& extension : extensions) {
        row.SetKey(extension);
        row.firstTime = extension.time;
        ExecuteRecord(statement);
    }
}

void AggregateStatisticsBins(SQLHDBC connection) {
    ExecuteSQLStatement(connection, "{call statistics_timewiseAggregateBins}");
}
