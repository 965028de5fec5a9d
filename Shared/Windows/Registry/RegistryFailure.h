#pragma once
// Shared by the registry functions: a failed call records its code as the
// thread's last error, as the platform's calls do, and answers false.

#include <cstdint>

#include "Sharewell/SystemError/LastError.h"

inline bool RegistryFailed(std::uint32_t code) {
    WindowsPlatform::SetLastError(code);
    return false;
}
