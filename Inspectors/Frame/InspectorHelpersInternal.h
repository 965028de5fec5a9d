#pragma once
// The parts of InspectorHelpers that only its own file and its tests use; not for
// other production code.

#include "Inspectors/Frame/InspectorHelpers.h"

// The name of the set type of an element type: the element type's name
// followed by " set" ("vnt computer" gives "vnt computer set"). Names are
// kept once for the library's life; the text stays valid until unload.
const char* SetTypeName(const char* elementTypeName);
