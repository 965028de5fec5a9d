#pragma once
// The parts of CharacterSet that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Base/CharacterSet.h"

// The printable ASCII characters without the blank: codes 33 to 126.
const CharacterSet& VisibleASCIISet();
