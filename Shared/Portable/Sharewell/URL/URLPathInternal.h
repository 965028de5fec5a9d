#pragma once
// The parts of URLPath that only its own file and its tests use; not for
// other production code.

#include "Sharewell/URL/URLPath.h"

// Compares two URL texts byte for byte, where "%" and two hexadecimal digits
// (either case, on either side) stand for the byte they encode; a "%" without
// two hexadecimal digits behind it is compared as it stands. Equal when both
// texts end together.
bool URLTextEqual(ConstData a, ConstData b);
