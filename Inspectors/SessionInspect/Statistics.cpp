// "statistical bin", the two projections its least-squares fits make, the
// "rate" type, and the "javascript array" of bins: arithmetic on values the
// engine passes in, without the host's context.

#include <cmath>
#include <limits>
#include <string>

#include "Inspectors/BaseInspect/BaseValues.h"
#include "Inspectors/SessionInspect/Families.h"
#include "Inspectors/SessionInspect/StatisticalMeasures.h"
#include "Sharewell/Base/Numerals.h"

namespace SessionInspect {

namespace {

using BV = StatisticalBinValue;
using fp = floating_point;

// S1 to S3 of the bin, by number.
double S(const BV& bin, int number) { return bin.Bin.Values[static_cast<std::size_t>(number - 1)]; }
double Length(const BV& bin) { return bin.End - bin.Start; }

moment* Start(moment* out, void*, const BV* bin) {
    *out = MomentOfSeconds(bin->Start);
    return out;
}

moment* End(moment* out, void*, const BV* bin) {
    *out = MomentOfSeconds(bin->End);
    return out;
}

time_interval* LengthOf(time_interval* out, void*, const BV* bin) {
    *out = IntervalOfSeconds(Length(*bin));
    return out;
}

template <double (*Measure)(const BV&)>
fp* Floating(fp* out, void*, const BV* bin) {
    *out = MakeFloatingPoint(Measure(*bin));
    return out;
}

time_interval* MeanSampleInterval(time_interval* out, void*, const BV* bin) {
    *out = IntervalOfSeconds(S(*bin, 3) / S(*bin, 2));
    return out;
}

RateValue* MeanSampleRate(RateValue* out, void*, const BV* bin) {
    *out = MakeFloatingPoint(S(*bin, 1) / S(*bin, 2));
    return out;
}

Projection* LinearFit(Projection* out, void*, const BV* bin) {
    *out = FitLinear(*bin);
    return out;
}

Projection* ExponentialFit(Projection* out, void*, const BV* bin) {
    *out = FitExponential(*bin);
    return out;
}

// ---- Projections ----

// A projection's value carries v times the fit's error scale as its bound.
fp ProjectedValue(const Projection& projection, double v) { return fp{v, v * projection.errorScale, 0}; }

fp* ExponentialRate(fp* out, const time_interval* interval, void*, const Projection* projection) {
    *out = ProjectedValue(*projection, std::exp(projection->slope * SecondsOf(*interval)));
    return out;
}

fp* ExponentialExtrapolation(fp* out, const moment* time, void*, const Projection* projection) {
    *out = ProjectedValue(*projection, std::exp(projection->slope * SecondsOf(*time) + projection->intercept));
    return out;
}

fp* Correlation(fp* out, void*, const Projection* projection) {
    *out = ProjectedValue(*projection, projection->correlation);
    return out;
}

RateValue* LinearRate(RateValue* out, void*, const Projection* projection) {
    *out = ProjectedValue(*projection, projection->slope);
    return out;
}

fp* LinearExtrapolation(fp* out, const moment* time, void*, const Projection* projection) {
    *out = ProjectedValue(*projection, projection->slope * SecondsOf(*time) + projection->intercept);
    return out;
}

// ---- Rates ----

using RV = RateValue;

RV* Negate(RV* out, const RV* rate) {
    *out = -*rate;
    return out;
}
RV* Add(RV* out, const RV* a, const RV* b) {
    *out = *a + *b;
    return out;
}
RV* Subtract(RV* out, const RV* a, const RV* b) {
    *out = *a - *b;
    return out;
}
RV* Scale(RV* out, const RV* rate, const fp* factor) {
    *out = *rate * *factor;
    return out;
}
RV* ScaleLeft(RV* out, const fp* factor, const RV* rate) {
    *out = *rate * *factor;
    return out;
}
RV* Divide(RV* out, const RV* rate, const fp* divisor) {
    *out = *rate / *divisor;
    return out;
}

// The count a rate gives over an interval: rate / 1,000,000 * microseconds.
fp* OverInterval(fp* out, const RV* rate, const time_interval* interval) {
    *out = (*rate / static_cast<integer>(1000000)) * (*interval / microsecond_of);
    return out;
}
fp* OverIntervalLeft(fp* out, const time_interval* interval, const RV* rate) {
    return OverInterval(out, rate, interval);
}

// A value per second of an interval: 1,000,000 * value / microseconds.
RV* PerInterval(RV* out, const fp* value, const time_interval* interval) {
    *out = (*value * static_cast<integer>(1000000)) / (*interval / microsecond_of);
    return out;
}

bool* RatesEqual(bool* out, const RV* a, const RV* b) {
    *out = *a == *b;
    return out;
}
bool* RateLess(bool* out, const RV* a, const RV* b) {
    *out = *a < *b;
    return out;
}
bool* RateAtMost(bool* out, const RV* a, const RV* b) {
    *out = *a <= *b;
    return out;
}

inspector_string* RateText(inspector_string* out, const RV* rate) {
    *out = Copied(FormatRealNumeral(rate->value, rate->error) + " per second");
    return out;
}

// ---- The JavaScript array of bins ----

struct BinArray {
    std::string text;
    integer count = 0;

    BinArray() { text.reserve(16); }
    RopeNode* Start(RopeNode*, const inspector_string*, const BV*) {
        text.clear();
        count = 0;
        throw NoSuchObject();
    }
    RopeNode* Add(RopeNode*, const inspector_string* name, const BV* bin) {
        AppendBinAsJavaScript(text, ViewOf(*name), count, *bin);
        ++count;
        throw NoSuchObject();
    }
    // The state ends with the aggregate, so the text is copied out.
    RopeNode* Finish(RopeNode* out, const inspector_string*, const BV*) {
        const inspector_string copy = Copied(text);
        *out = RopeNode{nullptr, copy.text, copy.text + copy.length, nullptr};
        return out;
    }
};

}  // namespace

void RegisterStatisticalBins(RegistrationList& list) {
    using PR = Projection;
    list.Type(kExponentialProjection, sizeof(PR), &DestroyNothing);
    list.Type(kStatisticalBin, sizeof(BV), &DestroyNothing);
    list.Type(kRate, sizeof(RV), &DestroyNothing);
    list.Unary<RV, RV>(kUnaryMinus, kRate, kRate, &Negate);
    list.Binary<RV, RV, RV>(kBinaryPlus, kRate, kRate, kRate, &Add);
    list.Binary<RV, RV, RV>(kBinaryMinus, kRate, kRate, kRate, &Subtract);
    list.Binary<RV, RV, fp>(kBinaryTimes, kRate, kFloatingPoint, kRate, &Scale);
    list.Binary<RV, fp, RV>(kBinaryTimes, kFloatingPoint, kRate, kRate, &ScaleLeft);
    list.Binary<RV, RV, fp>(kBinaryDivide, kRate, kFloatingPoint, kRate, &Divide);
    list.Binary<fp, RV, time_interval>(kBinaryTimes, kRate, kTimeInterval, kFloatingPoint, &OverInterval);
    list.Binary<fp, time_interval, RV>(kBinaryTimes, kTimeInterval, kRate, kFloatingPoint, &OverIntervalLeft);
    list.Binary<RV, fp, time_interval>(kBinaryDivide, kFloatingPoint, kTimeInterval, kRate, &PerInterval);
    list.Binary<bool, RV, RV>(kBinaryEqual, kRate, kRate, kBoolean, &RatesEqual);
    list.Binary<bool, RV, RV>(kBinaryLess, kRate, kRate, kBoolean, &RateLess);
    list.Binary<bool, RV, RV>(kBinaryLessOrEqual, kRate, kRate, kBoolean, &RateAtMost);
    list.Cast<inspector_string, RV>("string", kRate, kString, &RateText);
    list.Type(kLinearProjection, sizeof(PR), &DestroyNothing);

    list.Property<moment, NoValue, BV>("start", "starts", kNone, kStatisticalBin, kTime, &Start);
    list.Property<moment, NoValue, BV>("end", "ends", kNone, kStatisticalBin, kTime, &End);
    list.Property<time_interval, NoValue, BV>("length", "lengths", kNone, kStatisticalBin, kTimeInterval, &LengthOf);
    auto number = [&](const char* singular, const char* plural, fp* (*evaluator)(fp*, void*, const BV*)) {
        list.Property<fp, NoValue, BV>(singular, plural, kNone, kStatisticalBin, kFloatingPoint, evaluator);
    };
    number("mean computer count", "mean computer counts", &Floating<&MeanComputerCount>);
    number("mean successful computer count", "mean successful computer counts",
           &Floating<&MeanSuccessfulComputerCount>);
    number("mean failing computer count", "mean failing computer counts", &Floating<&MeanFailingComputerCount>);
    list.Property<RV, NoValue, BV>("mean sample rate", "mean sample rates", kNone, kStatisticalBin, kRate,
                                   &MeanSampleRate);
    list.Property<time_interval, NoValue, BV>("mean sample interval", "mean sample intervals", kNone, kStatisticalBin,
                                              kTimeInterval, &MeanSampleInterval);
    number("success rate", "success rates", &Floating<&SuccessRate>);
    number("failure rate", "failure rates", &Floating<&FailureRate>);
    number("mean value count", "mean value counts", &Floating<&MeanValueCount>);
    number("mean zero value count", "mean zero value counts", &Floating<&MeanZeroValueCount>);
    number("mean nonzero value count", "mean nonzero value counts", &Floating<&MeanNonzeroValueCount>);
    number("mean", "means", &Floating<&Mean>);
    number("variance", "variances", &Floating<&Variance>);
    number("standard deviation", "standard deviations", &Floating<&StandardDeviation>);
    number("skewness", "skewnesses", &Floating<&Skewness>);
    number("kurtosis", "kurtoses", &Floating<&Kurtosis>);
    list.Property<PR, NoValue, BV>("linear fit", "linear fits", kNone, kStatisticalBin, kLinearProjection, &LinearFit);
    number("mean logarithm", "mean logarithms", &Floating<&LogMean>);
    number("logarithm variance", "logarithm variances", &Floating<&LogVariance>);
    number("logarithm standard deviation", "logarithm standard deviations", &Floating<&LogStandardDeviation>);
    number("logarithm skewness", "logarithm skewnesses", &Floating<&LogSkewness>);
    number("logarithm kurtosis", "logarithm kurtoses", &Floating<&LogKurtosis>);
    list.Property<PR, NoValue, BV>("exponential fit", "exponential fits", kNone, kStatisticalBin,
                                   kExponentialProjection, &ExponentialFit);
    number("geometric mean", "geometric means", &Floating<&GeometricMean>);
    number("minimum value", "minimum values", &Floating<&MinimumValue>);
    number("maximum value", "maximum values", &Floating<&MaximumValue>);
    number("minimum single computer total", "minimum single computer totals", &Floating<&MinimumSingleComputerTotal>);
    number("maximum single computer total", "maximum single computer totals", &Floating<&MaximumSingleComputerTotal>);
    number("mean total", "mean totals", &Floating<&MeanTotal>);
    number("total lower bound", "total lower bounds", &Floating<&TotalLowerBound>);
    number("total upper bound", "total upper bounds", &Floating<&TotalUpperBound>);
    list.Aggregate<BinArray, RopeNode, inspector_string, BV>("javascript array", "javascript arrays", kString,
                                                             kStatisticalBin, kHtml, &BinArray::Start, &BinArray::Add,
                                                             &BinArray::Finish);
    list.Property<fp, time_interval, PR>("rate", "rates", kTimeInterval, kExponentialProjection, kFloatingPoint,
                                         &ExponentialRate);
    list.Property<fp, moment, PR>("extrapolation", "extrapolations", kTime, kExponentialProjection, kFloatingPoint,
                                  &ExponentialExtrapolation);
    list.Property<fp, NoValue, PR>("correlation coefficient", "correlation coefficients", kNone, kExponentialProjection,
                                   kFloatingPoint, &Correlation);
    list.Property<RV, NoValue, PR>("rate", "rates", kNone, kLinearProjection, kRate, &LinearRate);
    list.Property<fp, moment, PR>("extrapolation", "extrapolations", kTime, kLinearProjection, kFloatingPoint,
                                  &LinearExtrapolation);
    list.Property<fp, NoValue, PR>("correlation coefficient", "correlation coefficients", kNone, kLinearProjection,
                                   kFloatingPoint, &Correlation);
}

}  // namespace SessionInspect
