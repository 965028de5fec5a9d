#include "Database/Queries/Statistics/StatisticalSums.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

// What a bin multiplies a sample's sums by at most, beyond the time factors:
// a day's seconds, over every computer id.
constexpr double kBinSecondsOfAllComputers = 86400.0 * 4294967296.0;
// The latest sample time the bins multiply by: 2^34 seconds after 1970.
constexpr double kLatestSampleTime = 17179869184.0;

bool AllWithin(std::initializer_list<double> sums, double bound) {
    // A NaN or an infinity is within no bound.
    for (const double sum : sums)
        if (!(std::fabs(sum) <= bound)) return false;
    return true;
}

}  // namespace

StatisticalSums StatisticalSums::FromValue(double x) {
    StatisticalSums sums;
    sums.success = 1;
    if (std::isnan(x)) {
        sums.minV_X = std::numeric_limits<double>::infinity();
        sums.maxV_X = -std::numeric_limits<double>::infinity();
        return sums;
    }
    sums.sumV_1 = 1;
    sums.sumV_X = x;
    sums.sumV_X2 = x * x;
    sums.sumV_X3 = x * x * x;
    sums.sumV_X4 = x * x * x * x;
    sums.minV_X = sums.maxV_X = x;
    if (x != 0) {
        const double l = std::log(std::fabs(x));
        sums.sumV_XIsNonZero = 1;
        sums.sumV_LnAbsX = l;
        sums.sumV_Ln2AbsX = l * l;
        sums.sumV_Ln3AbsX = l * l * l;
        sums.sumV_Ln4AbsX = l * l * l * l;
    }
    return sums;
}

StatisticalSums StatisticalSums::Empty() {
    StatisticalSums sums;
    sums.success = 1;
    sums.minV_X = std::numeric_limits<double>::infinity();
    sums.maxV_X = -std::numeric_limits<double>::infinity();
    return sums;
}

StatisticalSums StatisticalSums::Failure() {
    StatisticalSums sums = Empty();
    sums.success = 0;
    return sums;
}

void StatisticalSums::Add(const StatisticalSums& other) {
    if (success == 0) return;
    if (other.success == 0) {
        *this = other;
        return;
    }
    sumV_1 += other.sumV_1;
    sumV_X += other.sumV_X;
    sumV_X2 += other.sumV_X2;
    sumV_X3 += other.sumV_X3;
    sumV_X4 += other.sumV_X4;
    sumV_XIsNonZero += other.sumV_XIsNonZero;
    sumV_LnAbsX += other.sumV_LnAbsX;
    sumV_Ln2AbsX += other.sumV_Ln2AbsX;
    sumV_Ln3AbsX += other.sumV_Ln3AbsX;
    sumV_Ln4AbsX += other.sumV_Ln4AbsX;
    if (other.minV_X < minV_X) minV_X = other.minV_X;
    if (other.maxV_X > maxV_X) maxV_X = other.maxV_X;
}

bool StatisticalSums::FitTheStatisticalBins() const {
    const double largest = std::numeric_limits<double>::max() / kBinSecondsOfAllComputers;
    // The procedures multiply sumV_X and sumV_LnAbsX by the sample's time as
    // well, sumV_1 and sumV_XIsNonZero by its square; the others by the
    // seconds alone. The least and greatest value are stored as they are
    // (the empty range's infinities as the largest doubles).
    return AllWithin({success, sumV_X2, sumV_X3, sumV_X4, sumV_Ln2AbsX, sumV_Ln3AbsX, sumV_Ln4AbsX}, largest) &&
           AllWithin({sumV_X, sumV_LnAbsX}, largest / kLatestSampleTime) &&
           AllWithin({sumV_1, sumV_XIsNonZero}, largest / kLatestSampleTime / kLatestSampleTime) &&
           !std::isnan(minV_X) && !std::isnan(maxV_X);
}
