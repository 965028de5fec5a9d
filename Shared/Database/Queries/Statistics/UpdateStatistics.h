#pragma once
// Writing statistics records of analysis properties into the server
// database: sampled values, values over time ranges and extensions of the
// last sample. Each list goes through one prepared statement whose
// parameters are bound once to a row buffer; every record is one execute.

#include <sql.h>

#include <cstdint>
#include <vector>

#include "Database/Queries/Statistics/StatisticalSums.h"

// The property and computer a record belongs to. Report numbers are unsigned
// 32-bit values; the statements send them as BIGINT.
struct StatisticalRecordKey {
    std::int32_t siteID = 0;
    std::int32_t analysisID = 0;
    std::int32_t propertyID = 0;
    std::int32_t computerID = 0;
    std::uint32_t reportNumber = 0;
};

// One sampled result of a computer at a time.
struct StatisticalSample : StatisticalRecordKey {
    std::uint8_t starting = 0;
    double time = 0;
    StatisticalSums sums;
};

// One result that holds over a time range (start to end).
struct StatisticalNonSample : StatisticalRecordKey {
    double startTime = 0;
    double endTime = 0;
    StatisticalSums sums;
};

// An unchanged result: the computer's last sample still holds at the time.
struct SampleExtension : StatisticalRecordKey {
    double time = 0;
};

// "{call statistics_addSample(...)}" per record; the 13 statistics pass
// through ClampStatistic, the time does not. An empty list touches nothing.
// ODBC failures propagate; records after a failing one are not written.
void AddStatisticalSamples(SQLHDBC connection, const std::vector<StatisticalSample>& samples);
// "{call statistics_addNonSample(...)}" per record, the same way.
void AddStatisticalNonSamples(SQLHDBC connection, const std::vector<StatisticalNonSample>& samples);
// "{call statistics_extendSample(...)}" per record.
void ExtendStatisticalSamples(SQLHDBC connection, const std::vector<SampleExtension>& extensions);
// "{call statistics_timewiseAggregateBins}" once; results are ignored.
void AggregateStatisticsBins(SQLHDBC connection);
