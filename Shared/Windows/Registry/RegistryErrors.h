#pragma once
// Exceptions of the registry readers. Callers name them with and without the
// namespace, so both spellings are declared.

#include "Sharewell/Base/Exceptions.h"

namespace Windows {

// A value read found no value or a value of zero bytes.
VNT_DECLARE_EXCEPTION(RegistryValueIsEmpty, DebuggableException);
// A value read found a value of another type than the one asked for.
VNT_DECLARE_EXCEPTION(WrongRegistryType, DebuggableException);

}  // namespace Windows

using Windows::RegistryValueIsEmpty;
using Windows::WrongRegistryType;
