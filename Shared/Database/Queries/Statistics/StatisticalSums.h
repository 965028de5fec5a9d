#pragma once
// The thirteen sums into which the values of a statistical property are
// folded: the report parser makes them from the values, the fill service
// queues them, and the statistics statements send them as the procedures'
// parameters, in the order of the members.

#include <array>

struct StatisticalSums {
    double success = 0;
    double sumV_1 = 0;
    double sumV_X = 0;
    double sumV_X2 = 0;
    double sumV_X3 = 0;
    double sumV_X4 = 0;
    double sumV_XIsNonZero = 0;
    double sumV_LnAbsX = 0;
    double sumV_Ln2AbsX = 0;
    double sumV_Ln3AbsX = 0;
    double sumV_Ln4AbsX = 0;
    double minV_X = 0;
    double maxV_X = 0;

    // The sums of one value: powers of x and of ln|x| (those only for x not
    // 0); a NaN counts as no value (success 1, no count, empty range).
    static StatisticalSums FromValue(double x);
    // No value yet: success 1, minimum +infinity, maximum -infinity.
    static StatisticalSums Empty();
    // A failed evaluation: Empty with success 0.
    static StatisticalSums Failure();
    // Folds in the other sums; a failure on either side makes the result that
    // failure.
    void Add(const StatisticalSums& other);

    // Whether the statistics procedures can fold these sums into their bins
    // (../../Schema/sql/Statistics.sql). A bin adds each sum times the
    // seconds it covers (a day's at most), some of them times the sample's
    // time or its square as well, over every computer's samples, in double
    // precision, and the database refuses a result past the largest double
    // (SQLSTATE 22003), which takes the whole write with it. Sums that leave
    // room for that over a day, every computer id and sample times up to the
    // year 2514 fit; one value of about 2.64e73 or more in size does not (its
    // fourth power), nor an infinite one.
    bool FitTheStatisticalBins() const;

    // The members in the order of the statistics procedures' parameters.
    static constexpr std::array<double StatisticalSums::*, 13> kInParameterOrder = {
        &StatisticalSums::success,         &StatisticalSums::sumV_1,       &StatisticalSums::sumV_X,
        &StatisticalSums::sumV_X2,         &StatisticalSums::sumV_X3,      &StatisticalSums::sumV_X4,
        &StatisticalSums::sumV_XIsNonZero, &StatisticalSums::sumV_LnAbsX,  &StatisticalSums::sumV_Ln2AbsX,
        &StatisticalSums::sumV_Ln3AbsX,    &StatisticalSums::sumV_Ln4AbsX, &StatisticalSums::minV_X,
        &StatisticalSums::maxV_X};
};
