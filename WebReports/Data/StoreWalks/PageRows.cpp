#include "WebReports/Data/StoreWalks/PageRows.h"

#include "Sharewell/Time/Clock.h"
#include "WebReports/Base/Text/DateTimeTexts.h"

void WebReportsComputerWithTime::SetExtraTime(const ZonedTime& time) {
    if (Instant::FromZonedTime(time) == Instant::FromZonedTime(ZonedTime())) return;
    extraTime = time;
    ZonedTime local = time;
    local.ConvertToOffset(GetLocalUTCOffset());
    extraText = FormatDateTimeSeconds(local);
}
