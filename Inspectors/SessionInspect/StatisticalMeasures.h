#pragma once
// What the properties of a statistical bin compute from its 28 sums, shared
// by the properties and by the JavaScript form of bins. No denominator is
// guarded: a bin without computers, values or length gives the IEEE results.

#include <cstdint>
#include <string>
#include <string_view>

#include "Inspectors/SessionInspect/SessionValues.h"

namespace SessionInspect {

double MeanComputerCount(const StatisticalBinValue& bin);
double MeanSuccessfulComputerCount(const StatisticalBinValue& bin);
double MeanFailingComputerCount(const StatisticalBinValue& bin);
double SuccessRate(const StatisticalBinValue& bin);
double FailureRate(const StatisticalBinValue& bin);
double MeanValueCount(const StatisticalBinValue& bin);
double MeanZeroValueCount(const StatisticalBinValue& bin);
double MeanNonzeroValueCount(const StatisticalBinValue& bin);
double Mean(const StatisticalBinValue& bin);
double Variance(const StatisticalBinValue& bin);
double StandardDeviation(const StatisticalBinValue& bin);
double Skewness(const StatisticalBinValue& bin);
double Kurtosis(const StatisticalBinValue& bin);
double LogMean(const StatisticalBinValue& bin);
double LogVariance(const StatisticalBinValue& bin);
double LogStandardDeviation(const StatisticalBinValue& bin);
double LogSkewness(const StatisticalBinValue& bin);
double LogKurtosis(const StatisticalBinValue& bin);
double GeometricMean(const StatisticalBinValue& bin);
double MinimumValue(const StatisticalBinValue& bin);
double MaximumValue(const StatisticalBinValue& bin);
double MinimumSingleComputerTotal(const StatisticalBinValue& bin);
double MaximumSingleComputerTotal(const StatisticalBinValue& bin);
double MeanTotal(const StatisticalBinValue& bin);
double TotalLowerBound(const StatisticalBinValue& bin);
double TotalUpperBound(const StatisticalBinValue& bin);

// The least-squares lines of the values, and of the logarithms of the
// non-zero values, over time.
Projection FitLinear(const StatisticalBinValue& bin);
Projection FitExponential(const StatisticalBinValue& bin);

// A number as JavaScript writes it: the decimal text its error bound allows
// (TooLargeForStandardNotation when it needs an exponent), or
// "Number.NaN", "Number.NEGATIVE_INFINITY", "Number.POSITIVE_INFINITY".
std::string JavaScriptNumberText(double value);

// Appends the statements that set element `index` of the array `name` to
// the bin (the array's declaration before element 0).
void AppendBinAsJavaScript(std::string& text, std::string_view name, std::int64_t index,
                           const StatisticalBinValue& bin);

}  // namespace SessionInspect
