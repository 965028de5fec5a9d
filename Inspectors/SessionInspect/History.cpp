// Histories: the computer counts and the relevant-Patchel counts over time,
// and a property's run of statistical bins ("statistic range"): cut by time,
// split into bins and merged into totals.

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <string>

#include "Inspectors/SessionInspect/Families.h"
#include "Inspectors/SessionInspect/SharedEvaluators.h"

namespace SessionInspect {

namespace {

using string = inspector_string;
using CV = HistoricalComputerCountValue;
using PV = HistoricalPatchelCountValue;
using Pair = PatchelCountPair;
using Range = StatisticRange;
using BV = StatisticalBinValue;

// A walk over a history list the context hands out, each sample copied.
template <typename Sample, Handle<std::list<Sample>> (DatastoreInspectorContext::*History)()>
struct HistoryWalk {
    Handle<std::list<Sample>> samples;
    typename std::list<Sample>::const_iterator position;

    Sample* Start(Sample* out) {
        samples = (Context().*History)();
        position = samples->begin();
        return Next(out);
    }
    Sample* Next(Sample* out) {
        if (samples.IsNull() || position == samples->end()) return nullptr;  // the end of the walk
        *out = *position;
        ++position;
        return out;
    }
};

using ComputerCountWalk = HistoryWalk<CV, &DatastoreInspectorContext::GetComputerCountHistory>;
using PatchelCountWalk = HistoryWalk<PV, &DatastoreInspectorContext::GetPatchelCountHistory>;

integer* ComputerCount(integer* out, void*, const CV* sample) {
    *out = FromUnsigned(static_cast<std::uint32_t>(sample->count));
    return out;
}

template <typename Sample>
moment* SampleTime(moment* out, void*, const Sample* sample) {
    *out = MomentOf(sample->time);
    return out;
}

// The pairs of a copy of the sample's map, in ascending order of severity.
struct CountMapWalk {
    std::map<std::string, std::int32_t> counts;
    std::map<std::string, std::int32_t>::const_iterator position;

    Pair* Start(Pair* out, void*, const PV* sample) {
        counts = sample->counts;
        position = counts.begin();
        return Next(out, nullptr, sample);
    }
    Pair* Next(Pair* out, void*, const PV*) {
        if (position == counts.end()) return nullptr;  // the end of the walk
        *out = Pair{position->first, position->second};
        ++position;
        return out;
    }
};

integer* PairCount(integer* out, void*, const Pair* pair) {
    *out = FromUnsigned(static_cast<std::uint32_t>(pair->count));
    return out;
}

string* PairSeverity(string* out, void*, const Pair* pair) {
    *out = InPlace(pair->severity);
    return out;
}

void FingerprintComputerCount(Fingerprinter& fingerprinter, const void* value) {
    const auto& sample = *static_cast<const CV*>(value);
    Feed(fingerprinter, sample.databaseID);
    fingerprinter << MomentOf(sample.time);
    Feed(fingerprinter, static_cast<std::uint32_t>(sample.count));
}

void FingerprintPatchelCount(Fingerprinter& fingerprinter, const void* value) {
    const auto& sample = *static_cast<const PV*>(value);
    Feed(fingerprinter, sample.databaseID);
    fingerprinter << MomentOf(sample.time);
    for (const auto& [severity, count] : sample.counts) {
        FeedText(fingerprinter, severity);
        Feed(fingerprinter, static_cast<std::uint32_t>(count));
    }
}

void FingerprintPair(Fingerprinter& fingerprinter, const void* value) {
    const auto& pair = *static_cast<const Pair*>(value);
    FeedText(fingerprinter, pair.severity);
    Feed(fingerprinter, static_cast<std::uint32_t>(pair.count));
}

// ---- Statistic ranges ----

Range* StatisticRangeOf(Range* out, void*, const PropertyValue* property) {
    const StatisticalBinList* bins = Context().GetStatisticalBins(property->id);
    *out = Range{bins->data(), bins->data() + bins->size()};
    return out;
}

const BV& FirstBin(const Range& range) {
    if (range.begin == range.end) throw NoSuchObject();
    return *range.begin;
}

const BV& LastBin(const Range& range) {
    if (range.begin == range.end) throw NoSuchObject();
    return range.end[-1];
}

moment* RangeStart(moment* out, void*, const Range* range) {
    *out = MomentOfSeconds(FirstBin(*range).Start);
    return out;
}

moment* RangeEnd(moment* out, void*, const Range* range) {
    *out = MomentOfSeconds(LastBin(*range).End);
    return out;
}

// The first bin at or after `from` whose end is later than t.
const BV* FirstEndingAfter(const BV* from, const BV* end, double t) {
    return std::upper_bound(from, end, t, [](double time, const BV& bin) { return time < bin.End; });
}

Range* SubRange(Range* out, const time_range* times, void*, const Range* range) {
    const BV* q = FirstEndingAfter(range->begin, range->end, SecondsOf(times->start));
    const BV* s = FirstEndingAfter(q, range->end, SecondsOf(times->end));
    if (q == s) throw NoSuchObject();
    *out = Range{q, s};
    return out;
}

BV* BinAt(BV* out, const moment* time, void*, const Range* range) {
    const double t = SecondsOf(*time);
    const BV* found = FirstEndingAfter(range->begin, range->end, t);
    if (found == range->end || t < found->Start) throw NoSuchObject();
    *out = *found;
    return out;
}

struct BinWalk {
    std::size_t position = 0;
    BV* Start(BV* out, void*, const Range* range) {
        position = 0;
        return Next(out, nullptr, range);
    }
    BV* Next(BV* out, void*, const Range* range) {
        if (range->begin + position >= range->end) return nullptr;  // the end of the walk
        *out = range->begin[position++];
        return out;
    }
};

BV* Total(BV* out, void*, const Range* range) {
    BV total = FirstBin(*range);
    total.End = LastBin(*range).End;
    for (const BV* bin = range->begin + 1; bin < range->end; ++bin) total.Bin.CombineAcrossTime(bin->Bin);
    *out = total;
    return out;
}

// Whole microseconds of a time in seconds, or none beyond the 64-bit range.
bool WholeMicroseconds(double seconds, std::int64_t& microseconds) {
    const double truncated = std::trunc(seconds * 1000000.0);
    if (!(truncated >= -9.2233720368547758e18 && truncated < 9.2233720368547758e18)) return false;
    microseconds = static_cast<std::int64_t>(truncated);
    return true;
}

// "total" over windows of an interval: from the first bin that starts on a
// multiple of the interval, each window merges the bins that end inside it;
// no partial window at the end.
struct WindowWalk {
    std::size_t position = 0;

    BV* Start(BV* out, const time_interval* interval, void*, const Range* range) {
        const integer n = *interval / microsecond_of;
        if (n <= 0) throw NoSuchObject();
        position = 0;
        for (;; ++position) {
            if (range->begin + position >= range->end) return nullptr;  // the end of the walk
            std::int64_t start = 0;
            if (WholeMicroseconds(range->begin[position].Start, start) && start % n == 0) break;
        }
        const BV& aligned = range->begin[position];
        std::int64_t length = 0;
        if (!WholeMicroseconds(aligned.End - aligned.Start, length) || length <= 0 || n % length != 0)
            throw NoSuchObject();
        return Next(out, interval, nullptr, range);
    }
    BV* Next(BV* out, const time_interval* interval, void*, const Range* range) {
        if (range->begin + position >= range->end) return nullptr;  // the end of the walk
        const integer n = *interval / microsecond_of;
        const BV& first = range->begin[position];
        const double windowEnd = first.Start + static_cast<double>(n) / 1000000.0;
        if (windowEnd > range->end[-1].End) throw NoSuchObject();
        BV window{first.Start, windowEnd, first.Bin};
        ++position;
        while (range->begin + position < range->end && !(windowEnd < range->begin[position].End)) {
            window.Bin.CombineAcrossTime(range->begin[position].Bin);
            ++position;
        }
        *out = window;
        return out;
    }
};

}  // namespace

void RegisterHistory(RegistrationList& list) {
    list.Type(kHistoricalComputerCount, sizeof(CV), &DestroyNothing, &FingerprintComputerCount);
    list.Type(kHistoricalPatchelCount, sizeof(PV), &DestroyValue<PV>, &FingerprintPatchelCount);
    list.Type(kPatchelCountPair, sizeof(Pair), &DestroyValue<Pair>, &FingerprintPair);
    list.Iterated<ComputerCountWalk, CV>("all computer count", "all computer counts", kNone, kNone,
                                         kHistoricalComputerCount, &ComputerCountWalk::Start, &ComputerCountWalk::Next);
    list.Property<integer, NoValue, CV>("database id", "database ids", kNone, kHistoricalComputerCount, kInteger,
                                        &DatabaseIdOf<CV>);
    list.Property<integer, NoValue, CV>("count", "counts", kNone, kHistoricalComputerCount, kInteger, &ComputerCount);
    list.Property<moment, NoValue, CV>("time", "times", kNone, kHistoricalComputerCount, kTime, &SampleTime<CV>);
    list.Iterated<PatchelCountWalk, PV>("all patchel count", "all patchel counts", kNone, kNone,
                                        kHistoricalPatchelCount, &PatchelCountWalk::Start, &PatchelCountWalk::Next);
    list.Property<integer, NoValue, PV>("database id", "database ids", kNone, kHistoricalPatchelCount, kInteger,
                                        &DatabaseIdOf<PV>);
    list.Property<moment, NoValue, PV>("time", "times", kNone, kHistoricalPatchelCount, kTime, &SampleTime<PV>);
    list.Iterated<CountMapWalk, Pair, NoValue, PV>("count map", "count maps", kNone, kHistoricalPatchelCount,
                                                   kPatchelCountPair, &CountMapWalk::Start, &CountMapWalk::Next);
    list.Property<integer, NoValue, Pair>("count", "counts", kNone, kPatchelCountPair, kInteger, &PairCount);
    list.Property<string, NoValue, Pair>("source severity", "source severitys", kNone, kPatchelCountPair, kString,
                                         &PairSeverity);
}

void RegisterStatisticRanges(RegistrationList& list) {
    list.Type(kStatisticRange, sizeof(Range), &DestroyNothing);
    list.Property<Range, NoValue, PropertyValue>("statistic range", "statistic ranges", kNone, kProperty,
                                                 kStatisticRange, &StatisticRangeOf);
    list.Property<moment, NoValue, Range>("start", "starts", kNone, kStatisticRange, kTime, &RangeStart);
    list.Property<moment, NoValue, Range>("end", "ends", kNone, kStatisticRange, kTime, &RangeEnd);
    list.Property<Range, time_range, Range>("range", "ranges", kTimeRange, kStatisticRange, kStatisticRange, &SubRange);
    list.Property<BV, moment, Range>("bin at", "bins at", kTime, kStatisticRange, kStatisticalBin, &BinAt);
    list.Iterated<BinWalk, BV, NoValue, Range>("bin", "bins", kNone, kStatisticRange, kStatisticalBin, &BinWalk::Start,
                                               &BinWalk::Next);
    list.Property<BV, NoValue, Range>("total", "totals", kNone, kStatisticRange, kStatisticalBin, &Total);
    list.Iterated<WindowWalk, BV, time_interval, Range>("total", "totals", kTimeInterval, kStatisticRange,
                                                        kStatisticalBin, &WindowWalk::Start, &WindowWalk::Next);
}

}  // namespace SessionInspect
