#pragma once
// The optional "Delay" field of analysis activations and retrieved
// properties: how long to wait before their results count.

#include "Database/Objects/DatabaseObject.h"
#include "Sharewell/Time/Instant.h"

class OptionalInterval {
public:
    OptionalInterval() = default;
    explicit OptionalInterval(TimeInterval interval) { Set(interval); }

    void Clear() {
        hasValue_ = false;
        interval_ = TimeInterval();
    }
    void Set(TimeInterval interval) {
        hasValue_ = true;
        interval_ = interval;
    }
    bool HasValue() const { return hasValue_; }
    TimeInterval GetValue() const { return interval_; }

    bool operator==(const OptionalInterval&) const = default;

private:
    bool hasValue_ = false;
    TimeInterval interval_;
};

// The administration tool's name for the same value.
using DelaySetting = OptionalInterval;

inline constexpr const char* kDelayFieldName = "Delay";

// Every row named exactly "Delay", in row order, sets the value to its text
// read as an interval (ParseTimeInterval), so the last one wins; without
// one, no value. A text that is no interval raises InvalidTimeInterval.
OptionalInterval ReadDelayField(const DatabaseObject& object);
