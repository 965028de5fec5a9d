/*
 * Turns lists of statistics records into calls of the statistics procedures. Each public function
 * for a list supplies two lambdas, one that binds its own times and one that fills them in, and
 * ExecutePerRecord runs the shared frame around them. That frame binds every parameter once to a
 * single row buffer, then overwrites the buffer and executes for each record. Binding order is
 * therefore the parameter order of the call text, and the buffer has to stay in place until the
 * last execute. Infinite sums are clamped to finite doubles on the way into the buffer.
 */
#include "Database/Queries/Statistics/UpdateStatistics.h"

#include <sqlext.h>

#include <cmath>
#include <limits>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Queries/Statistics/UpdateStatisticsInternal.h"
#include "Sharewell/Log/RequirementCheck.h"

double ClampStatistic(double x) {
    if (std::isfinite(x)) return x;
    if (x == std::numeric_limits<double>::infinity()) return std::numeric_limits<double>::max();
    if (x == -std::numeric_limits<double>::infinity()) return std::numeric_limits<double>::lowest();
    // A NaN: the database decides what to make of it.
    ReportRequirementFailure("false", __FILE__, __LINE__);
    // The NaN is still returned after the report, so the record that holds it is sent and not
    // dropped.
    return x;
}

double StatisticsPositiveLimit() {
    // A function-local static is initialised on first use, once, even when several threads arrive
    // together.
    static const double limit = ClampStatistic(std::numeric_limits<double>::infinity());
    return limit;
}

double StatisticsNegativeLimit() {
    static const double limit = ClampStatistic(-std::numeric_limits<double>::infinity());
    return limit;
}

namespace {

// The 13 statistics that every sample and non-sample carries, in parameter
// order, clamped.
struct ClampedSums {
    // The size has to match kInParameterOrder, whose length drives the loop in Clamp that writes
    // here.
    double values[13];
};

ClampedSums Clamp(const StatisticalSums& sums) {
    ClampedSums clamped{};
    for (std::size_t i = 0; i < StatisticalSums::kInParameterOrder.size(); ++i) {
        // Goes through the member pointers, so values[0] is success, values[1] sumV_1 and
        // values[12] maxV_X, whatever the layout of the struct.
        clamped.values[i] = ClampStatistic(sums.*StatisticalSums::kInParameterOrder[i]);
    }
    return clamped;
}

// The row buffer every parameter of one statement is bound to.
struct StatisticsRowBuffer {
    std::int32_t siteID = 0;
    std::int32_t analysisID = 0;
    std::int32_t propertyID = 0;
    std::int32_t computerID = 0;
    // 64 bits wide so that a report number such as 4294967295 stays positive; a signed 32-bit
    // field would hold it as -1.
    std::int64_t reportNumber = 0;
    std::uint8_t starting = 0;
    // Shared by the record kinds: a sample's time, the start of a range or the time of an
    // extension. secondTime is used for a range's end alone.
    double firstTime = 0;
    double secondTime = 0;
    ClampedSums sums{};
    double positiveInfinity = 0;
    double negativeInfinity = 0;

    void SetKey(const StatisticalRecordKey& r) {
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
    // The loop variable must be a reference: a copy would bind the address of a temporary and not
    // the buffer's own element.
    for (const double& value : row.sums.values) binder.BindDouble(value);
    binder.BindDouble(row.positiveInfinity);
    binder.BindDouble(row.negativeInfinity);
}

void SetLimits(StatisticsRowBuffer& row) {
    row.positiveInfinity = StatisticsPositiveLimit();
    row.negativeInfinity = StatisticsNegativeLimit();
}

// One prepared call executed per record: the key's parameters, then those
// bindRest binds; fill copies the rest of a record into the row buffer.
template <typename Record, typename BindRest, typename Fill>
void ExecutePerRecord(SQLHDBC connection, const char* call, const std::vector<Record>& records, BindRest bindRest,
                      Fill fill) {
    // Returns before a statement is allocated, so an empty list works even with a null connection
    // handle.
    if (records.empty()) return;
    ODBCStatement statement(connection);
    StatisticsRowBuffer row;
    ODBCParameterBinder binder(statement);
    BindKey(binder, row);
    bindRest(binder, row);
    statement.Prepare(call);
    // The limits may be set after binding because the driver reads the bound buffers at execute
    // time. They stay the same for all records, so once is enough.
    SetLimits(row);
    for (const Record& record : records) {
        row.SetKey(record);
        fill(row, record);
        statement.ExecuteAndCloseCursor();
    }
}

// The calls of records with sums: the key, the record's own times, then the
// clamped sums and the limits.
template <typename Record, typename BindTimes, typename FillTimes>
void ExecuteSumRecords(SQLHDBC connection, const char* call, const std::vector<Record>& records, BindTimes bindTimes,
                       FillTimes fillTimes) {
    // Adds up to 22 parameters: 5 of the key, 2 bound by bindTimes, 13 sums and 2 limits. A change
    // to any of these groups needs the same change in the call texts.
    ExecutePerRecord(
        connection, call, records,
        [&](ODBCParameterBinder& binder, const StatisticsRowBuffer& row) {
            bindTimes(binder, row);
            BindSumsAndLimits(binder, row);
        },
        [&](StatisticsRowBuffer& row, const Record& record) {
            fillTimes(row, record);
            // Assigns into the array already bound, so the addresses the statement holds remain
            // valid.
            row.sums = Clamp(record.sums);
        });
}

}  // namespace

void AddStatisticalSamples(SQLHDBC connection, const std::vector<StatisticalSample>& samples) {
    ExecuteSumRecords(
        connection, "{call statistics_addSample(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)}", samples,
        [](ODBCParameterBinder& binder, const StatisticsRowBuffer& row) {
            binder.BindTinyInteger(row.starting);
            binder.BindDouble(row.firstTime);
        },
        [](StatisticsRowBuffer& row, const StatisticalSample& sample) {
            row.starting = sample.starting;
            row.firstTime = sample.time;
        });
}

void AddStatisticalNonSamples(SQLHDBC connection, const std::vector<StatisticalNonSample>& samples) {
    ExecuteSumRecords(
        connection, "{call statistics_addNonSample(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)}", samples,
        [](ODBCParameterBinder& binder, const StatisticsRowBuffer& row) {
            // Start and end are both doubles, so swapping these two lines would raise no type
            // error and would send the range reversed.
            binder.BindDouble(row.firstTime);
            binder.BindDouble(row.secondTime);
        },
        [](StatisticsRowBuffer& row, const StatisticalNonSample& sample) {
            row.firstTime = sample.startTime;
            row.secondTime = sample.endTime;
        });
}

void ExtendStatisticalSamples(SQLHDBC connection, const std::vector<SampleExtension>& extensions) {
    ExecutePerRecord(
        connection, "{call statistics_extendSample(?,?,?,?,?,?,?,?)}", extensions,
        [](ODBCParameterBinder& binder, const StatisticsRowBuffer& row) {
            // An extension carries no sums, which leaves 8 parameters: the key's 5, the time and
            // the 2 limits.
            binder.BindDouble(row.firstTime);
            binder.BindDouble(row.positiveInfinity);
            binder.BindDouble(row.negativeInfinity);
        },
        [](StatisticsRowBuffer& row, const SampleExtension& extension) { row.firstTime = extension.time; });
}

void AggregateStatisticsBins(SQLHDBC connection) {
    ExecuteSQLStatement(connection, "{call statistics_timewiseAggregateBins}");
}
