#pragma once
// Statistical samples: how the value texts of a statistical property become
// numbers and the "timed" values that carry their own time range. The sums
// into which the values are folded are StatisticalSums
// (Database/Queries/Statistics/StatisticalSums.h).

#include <string>
#include <string_view>

#include "Sharewell/Base/Exceptions.h"

// A text that is no decimal floating-point number.
VNT_DECLARE_EXCEPTION(NotAFloatingPoint, DebuggableException);

// The value as a double by its type's converter. ExceptionPL
// "validation ConvertableToStatisticalSample( typeName ) failed" for a type
// that cannot be sampled; the converter's own errors otherwise.
double ConvertStatisticalValue(std::string_view value, std::string_view typeName);

// True for a structured descriptor named "timed".
bool IsTimedDescriptor(std::string_view descriptor);
// The sample type of timed( time range, <type> ); ExceptionPL with the
// validation texts otherwise.
std::string GetTimedSampleType(std::string_view descriptor);

struct TimedSample {
    double Start = 0;  // seconds since 1970 UTC
    double End = 0;
    double Value = 0;
};
// "( <time> to <time> ), <value>" of a timed statistic.
TimedSample ParseTimedSample(std::string_view value, std::string_view sampleType);
