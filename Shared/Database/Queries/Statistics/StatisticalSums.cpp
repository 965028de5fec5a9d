#include "Database/Queries/Statistics/StatisticalSums.h"

#include <cmath>
#include <limits>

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
