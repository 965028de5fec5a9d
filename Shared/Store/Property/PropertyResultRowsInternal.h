#pragma once
// The parts of PropertyResultRows that only its own file and its tests use; not for
// other production code.

#include "Store/Property/PropertyResultRows.h"

inline bool IsPropertyKey(const ResultSetKey& key) { return key.index() == 0; }
