#include "Inspectors/SessionInspect/StatisticalMeasures.h"

#include <cmath>

#include "Inspectors/Frame/InspectorHelpers.h"
#include "Sharewell/Base/Numerals.h"

namespace SessionInspect {

namespace {

using BV = StatisticalBinValue;

double S(const BV& bin, int number) { return bin.Bin.Values[static_cast<std::size_t>(number - 1)]; }
double D(const BV& bin) { return bin.End - bin.Start; }

// The moments of a weighted sum of powers: n, sum x, x^2, x^3, x^4.
struct Moments {
    double n, s1, s2, s3, s4;

    double Mean() const { return s1 / n; }
    double Variance() const { return (s2 - s1 * s1 / n) / n; }
    double Skewness() const {
        const double m = Mean();
        const double m3 = (s3 - 3 * m * s2 + 2 * m * m * s1) / n;
        return m3 / std::pow(Variance(), 1.5);
    }
    double Kurtosis() const {
        const double m = Mean();
        const double m4 = (s4 - 4 * m * s3 + 6 * m * m * s2 - 3 * m * m * m * s1) / n;
        const double variance = Variance();
        return m4 / (variance * variance) - 3;
    }
};

Moments ValueMoments(const BV& bin) { return Moments{S(bin, 7), S(bin, 8), S(bin, 9), S(bin, 10), S(bin, 11)}; }
Moments LogMoments(const BV& bin) { return Moments{S(bin, 15), S(bin, 16), S(bin, 17), S(bin, 18), S(bin, 19)}; }

double ErrorScaleOf(double a) {
    if (a == 0) return 0x1p-53;
    const double scale = std::fabs(a) * 0x1p-53;
    return scale < 0x1p-1022 ? 0x1p-1022 : scale;
}

// The fit from n and the sums of t, t^2, y, y^2 and t*y; its error scale is
// taken at start + end / 2.
Projection FitLeastSquares(const BV& bin, double n, double st, double st2, double sy, double sy2, double sty) {
    const double dt = n * st2 - st * st;
    const double numerator = n * sty - st * sy;
    Projection fit;
    fit.slope = numerator / dt;
    fit.intercept = (sy - fit.slope * st) / n;
    fit.correlation = numerator / std::sqrt(dt * (n * sy2 - sy * sy));
    fit.errorScale = ErrorScaleOf(fit.slope * (bin.Start + bin.End / 2) + fit.intercept);
    return fit;
}

// The millisecond of a time in seconds: whole microseconds, then divided.
std::int64_t Milliseconds(double seconds) {
    const double microseconds = std::trunc(seconds * 1000000.0);
    if (!(microseconds >= -9.2233720368547758e18 && microseconds < 9.2233720368547758e18)) throw NoSuchObject();
    return static_cast<std::int64_t>(microseconds) / 1000;
}

}  // namespace

double MeanComputerCount(const BV& bin) { return S(bin, 2) / D(bin); }
double MeanSuccessfulComputerCount(const BV& bin) { return S(bin, 6) / D(bin); }
double MeanFailingComputerCount(const BV& bin) { return (S(bin, 2) - S(bin, 6)) / D(bin); }
double SuccessRate(const BV& bin) { return S(bin, 6) / S(bin, 2); }
double FailureRate(const BV& bin) { return (S(bin, 2) - S(bin, 6)) / S(bin, 2); }
double MeanValueCount(const BV& bin) { return S(bin, 7) / S(bin, 2); }
double MeanZeroValueCount(const BV& bin) { return (S(bin, 7) - S(bin, 15)) / S(bin, 2); }
double MeanNonzeroValueCount(const BV& bin) { return S(bin, 15) / S(bin, 2); }
double Mean(const BV& bin) { return ValueMoments(bin).Mean(); }
double Variance(const BV& bin) { return ValueMoments(bin).Variance(); }
double StandardDeviation(const BV& bin) { return std::sqrt(Variance(bin)); }
double Skewness(const BV& bin) { return ValueMoments(bin).Skewness(); }
double Kurtosis(const BV& bin) { return ValueMoments(bin).Kurtosis(); }
double LogMean(const BV& bin) { return LogMoments(bin).Mean(); }
double LogVariance(const BV& bin) { return LogMoments(bin).Variance(); }
double LogStandardDeviation(const BV& bin) { return std::sqrt(LogVariance(bin)); }
double LogSkewness(const BV& bin) { return LogMoments(bin).Skewness(); }
double LogKurtosis(const BV& bin) { return LogMoments(bin).Kurtosis(); }
double GeometricMean(const BV& bin) { return std::exp(S(bin, 16) / S(bin, 15)); }
double MinimumValue(const BV& bin) { return S(bin, 23); }
double MaximumValue(const BV& bin) { return S(bin, 24); }
double MinimumSingleComputerTotal(const BV& bin) { return S(bin, 25); }
double MaximumSingleComputerTotal(const BV& bin) { return S(bin, 26); }
double MeanTotal(const BV& bin) { return S(bin, 8) / D(bin); }
double TotalLowerBound(const BV& bin) { return S(bin, 27); }
double TotalUpperBound(const BV& bin) { return S(bin, 28); }

Projection FitLinear(const BV& bin) {
    return FitLeastSquares(bin, S(bin, 7), S(bin, 12), S(bin, 13), S(bin, 8), S(bin, 9), S(bin, 14));
}

Projection FitExponential(const BV& bin) {
    return FitLeastSquares(bin, S(bin, 15), S(bin, 20), S(bin, 21), S(bin, 16), S(bin, 17), S(bin, 22));
}

std::string JavaScriptNumberText(double value) {
    if (std::isnan(value)) return "Number.NaN";
    if (std::isinf(value)) return value < 0 ? "Number.NEGATIVE_INFINITY" : "Number.POSITIVE_INFINITY";
    const floating_point number = MakeFloatingPoint(value);
    return FormatRealStandardNotation(number.value, number.error);
}

void AppendBinAsJavaScript(std::string& text, std::string_view name, std::int64_t index, const BV& bin) {
    struct Key {
        const char* name;
        double (*measure)(const BV&);
    };
    static constexpr Key kKeys[] = {
        {"MeanComputerCount", &MeanComputerCount},
        {"MeanSuccessfulComputerCount", &MeanSuccessfulComputerCount},
        {"MeanFailingComputerCount", &MeanFailingComputerCount},
        {"SuccessRate", &SuccessRate},
        {"FailureRate", &FailureRate},
        {"MeanValueCount", &MeanValueCount},
        {"MeanZeroCount", &MeanZeroValueCount},
        {"MeanNonzeroCount", &MeanNonzeroValueCount},
        {"Mean", &Mean},
        {"Variance", &Variance},
        {"StandardDeviation", &StandardDeviation},
        {"Skewness", &Skewness},
        {"Kurtosis", &Kurtosis},
        {"LogMean", &LogMean},
        {"LogVariance", &LogVariance},
        {"LogStandardDeviation", &LogStandardDeviation},
        {"LogSkewness", &LogSkewness},
        {"LogKurtosis", &LogKurtosis},
        {"GeometricMean", &GeometricMean},
        {"MinimumValue", &MinimumValue},
        {"MaximumValue", &MaximumValue},
        {"MinimumSingleComputerTotal", &MinimumSingleComputerTotal},
        {"MaximumSingleComputerTotal", &MaximumSingleComputerTotal},
        {"MeanTotal", &MeanTotal},
        {"TotalLowerBound", &TotalLowerBound},
        {"TotalUpperBound", &TotalUpperBound},
    };
    std::string element(name);
    element += "[" + std::to_string(index) + "]";
    if (index == 0) {
        text += "var ";
        text += name;
        text += " = new Array();";
    }
    text += element + " = new Object();";
    text += element + ".StartTime = new Date( " + std::to_string(Milliseconds(bin.Start)) + " );";
    text += element + ".EndTime = new Date( " + std::to_string(Milliseconds(bin.End)) + " );";
    for (const Key& key : kKeys)
        text += element + "." + key.name + " = " + JavaScriptNumberText(key.measure(bin)) + ";";
}

}  // namespace SessionInspect
