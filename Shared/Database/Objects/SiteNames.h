#pragma once
// Decorated site names: a site's name may carry a decoration number, written
// as the name, "__" and the number in decimal ("ActionSite__3"). Loading a
// new version of a site under a new decoration keeps the old rows apart.

#include <cstdint>
#include <string>
#include <utility>

#include "Sharewell/Base/ConstData.h"

// The name of the action site's rows.
inline constexpr const char* kActionSiteName = "ActionSite";

// "%s__%u".
std::string FormatDecoratedSiteName(ConstData name, std::uint32_t decoration);

// The undecorated name and the decoration: split at the last "__" that
// starts at the second byte or later; a name without one is its own
// undecorated name with decoration 0. The text after that "__" must be a
// decimal numeral of 32 bits (NotANumeral, NumeralTooLarge otherwise, so a
// name that ends in "__" raises NotANumeral).
std::pair<std::string, std::uint32_t> SplitDecoratedSiteName(ConstData text);
