#pragma once
// Dates and durations in the forms of XML documents.
//
//   FormatXMLDate: "2026-12-13" (year four digits, month and day two, "-").
//   ParseXMLDate: year from the first four characters, month from the two
//     after the fifth, day from the two after the eighth; the separators may
//     be any bytes. NotANumeral / NumeralTooLarge when a field is no decimal
//     number (a text cut short leaves a field short or empty). The date is not
//     checked further.
//   FormatTimeIntervalAsXMLDuration: "PT0S" for zero; otherwise "-" when
//     negative, "P", whole days and "D" (when at least one), then, when
//     anything is left, "T", hours "H" and minutes "M" (each when at least one)
//     and the seconds with up to six decimals and "S" (when not zero):
//     "P1DT2H3M4.5S", "-PT0.000001S".
//   ParseXMLDurationToTimeInterval: reads those texts and the other XML
//     durations that have a fixed length (grammar in XMLDurationParser.cpp);
//     raises XMLDurationConversionError with one of the three texts below.

#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Time/Date.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/Time/TimeErrors.h"

constexpr const char* kXMLDurationNotConvertible = "Could not convert XMLDuration to TimeInterval";
constexpr const char* kXMLDurationOverflow = "Could not convert XMLDuration to TimeInterval due to integer overflow.";
constexpr const char* kXMLDurationTooPrecise =
    "Could not convert XMLDuration to TimeInterval: cannot handle more than microsecond precision.";

std::string FormatXMLDate(const Date& date);
Date ParseXMLDate(ConstData text);

std::string FormatTimeIntervalAsXMLDuration(TimeInterval interval);
TimeInterval ParseXMLDurationToTimeInterval(ConstData text);
