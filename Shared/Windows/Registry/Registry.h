#pragma once
// The program's registry functions, all in one include.

#include "Windows/Registry/RegistryChangeWatch.h"
#include "Windows/Registry/RegistryErrors.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryKeyReader.h"
#include "Windows/Registry/RegistryTypes.h"
#include "Windows/Registry/RegistryValues.h"
