// Fuzz target of the time readers: the first byte chooses the reader (zoned
// times, times at an offset, times of day, XML dates and durations, time
// intervals), the rest is the text.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/Time/TimeIntervalText.h"
#include "Sharewell/Time/TimeParser.h"
#include "Sharewell/Time/XMLTime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::size_t reader = input.TakeBelow(6);
    const ConstData text(input.TakeRest());
    try {
        switch (reader) {
            case 0: ParseZonedTime(text); break;
            case 1: ParseTimeAtOffset(text, -5 * 3600); break;
            case 2: ParseTimeOfDay(text); break;
            case 3: FormatXMLDate(ParseXMLDate(text)); break;
            case 4: FormatTimeIntervalAsXMLDuration(ParseXMLDurationToTimeInterval(text)); break;
            default: FormatTimeInterval(ParseTimeInterval(text)); break;
        }
    } catch (const std::exception&) {}
    return 0;
}
