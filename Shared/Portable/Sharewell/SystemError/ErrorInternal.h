#pragma once
// The parts of Error that only its own file and its tests use; not for
// other production code.

#include "Sharewell/SystemError/Error.h"

// Returns at once when the code is 0. Otherwise runs the thrower registered for
// the code, or throws a copy of the error when none is registered.
void ThrowWindowsError(Windows::Error error);

// A Win32 call's result is zero on failure: then the last error is raised.
template <typename Result>
inline void CheckWindowsResult(const Result& result) {
    if (!result) {
        ThrowLastWindowsError();
    }
}
