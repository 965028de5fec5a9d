#pragma once
// The parts of PrivateObjects that only its own file and its tests use; not for
// other production code.

#include "Sharewell/OpenSSL/PrivateObjects.h"

// The dotted object identifier, short name and long name of an object.
const char* GetPrivateObjectOID(PrivateObject object);
const char* GetPrivateObjectLongName(PrivateObject object);
