#include "RootServer/Settings/EffectiveDate.h"

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeParser.h"
#include "Sharewell/Time/TimeText.h"

bool FormatEffectiveDate(Instant date, std::string& text) {
    std::int32_t offset = 0;
    try {
        offset = GetLocalUTCOffset();
    } catch (const GetWindowsTimeZoneInfoFailed&) {
        // The date stays the same instant, only written at UTC.
    }
    try {
        text = FormatInstant(date, offset);
        return true;
    } catch (const DebuggableException&) {
        return false;
    }
}

bool ParseEffectiveDate(ConstData text, Instant& date) {
    try {
        date = Instant::FromZonedTime(ParseZonedTime(text));
        return true;
    } catch (const DebuggableException&) {
        return false;
    }
}
