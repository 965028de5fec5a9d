#pragma once
// The parts of RegistryValues that only its own file and its tests use; not for
// other production code.

#include "Windows/Registry/RegistryValues.h"

// The same for a key under HKEY_LOCAL_MACHINE.
bool ReadRegistryStringValues(std::string_view path, std::map<StringPL, StringPL>& values);
