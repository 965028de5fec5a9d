#pragma once
// Numerals with a sign always in front, for columns of changes where a
// positive value must stand out from zero: "-" before a negative value, "+"
// before a positive one and a blank before zero ("+5", " 0", "-5").

#include <cstdint>
#include <string>
