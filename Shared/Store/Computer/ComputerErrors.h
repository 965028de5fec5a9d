#pragma once
// The failures of the computer lookups.

#include "Sharewell/Base/Exceptions.h"

VNT_DECLARE_EXCEPTION(NoSuchComputerID, DebuggableException);
