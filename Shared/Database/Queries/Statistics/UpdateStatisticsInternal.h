#pragma once
// The parts of UpdateStatistics that only its own file and its tests use; not for
// other production code.

#include "Database/Queries/Statistics/UpdateStatistics.h"

// A finite value unchanged; an infinity the largest finite double of its
// sign. A NaN logs a requirement failure to "critical" and comes back
// unchanged.
double ClampStatistic(double x);

// ClampStatistic of +infinity and -infinity, computed once.
double StatisticsPositiveLimit();
double StatisticsNegativeLimit();
