/*
 * Moves the optional delay between an object's field rows and a value.
 */
#include "Database/Objects/OptionalInterval.h"

#include "Database/Objects/OptionalIntervalInternal.h"
#include "Sharewell/Time/TimeIntervalText.h"

OptionalInterval ReadDelayField(const DatabaseObject& object) {
    OptionalInterval delay;
    for (const DatabaseField& field : object.Fields) {
        // Each matching row is parsed, so an invalid earlier one raises even if a valid one
        // follows.
        if (field.Name == kDelayFieldName) delay.Set(ParseTimeInterval(ConstData(field.GetText())));
    }
    return delay;
}

void WriteDelayField(const OptionalInterval& delay, DatabaseObject& object) {
    if (delay.HasValue()) object.SetFieldText(kDelayFieldName, ConstData(FormatTimeInterval(delay.GetValue())));
}
