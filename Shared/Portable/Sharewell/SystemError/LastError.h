#pragma once
// The calling thread's last Win32 error, the stand-in for the platform's own
// per-thread error slot. Code that fails a system call maps errno to a Win32
// code (ErrnoMapping.h) and stores it here.

#include <cstdint>

namespace WindowsPlatform {

std::uint32_t GetLastError() noexcept;
void SetLastError(std::uint32_t code) noexcept;

}  // namespace WindowsPlatform
