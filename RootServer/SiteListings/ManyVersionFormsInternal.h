#pragma once
// The parts of ManyVersionForms that only its own file and its tests use; not for
// other production code.

#include "RootServer/SiteListings/ManyVersionForms.h"

inline bool ManyVersionsDiffer(const ManyVersion& a, const ManyVersion& b) { return !(a == b); }
inline bool ManyVersionGreater(const ManyVersion& a, const ManyVersion& b) { return a > b; }
