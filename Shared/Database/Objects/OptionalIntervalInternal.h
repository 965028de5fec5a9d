#pragma once
// The parts of OptionalInterval that only its own file and its tests use; not for
// other production code.

#include "Database/Objects/OptionalInterval.h"

// With a value, sets the field "Delay" to the interval's text
// (FormatTimeInterval); without one, leaves the object as it is.
void WriteDelayField(const OptionalInterval& delay, DatabaseObject& object);
