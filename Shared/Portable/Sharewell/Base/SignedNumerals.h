#pragma once
// Numerals with a sign always in front, for columns of changes where a
// positive value must stand out from zero: "-" before a negative value, "+"
// before a positive one and a blank before zero ("+5", " 0", "-5").

#include <cstdint>
#include <string>

std::string FormatInt64WithSign(std::int64_t value);
// The same for an unsigned 16-bit value: "+" or a blank.
std::string FormatUInt16WithSign(std::uint16_t value);
