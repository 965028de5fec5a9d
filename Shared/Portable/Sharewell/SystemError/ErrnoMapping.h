#pragma once
// errno to Win32 code. Every wrapper of a system call that fails maps errno
// with these functions and stores the code as the thread's last error, so that
// callers see the Win32 codes the program tests (2, 3, 5, 32, 80, 183, ...).

#include <cstdint>

namespace WindowsPlatform {

// The Win32 code for an errno without regard to a path: ENOENT gives 2 and
// EEXIST gives 80. An errno without a counterpart gives
// Win32Code::ErrnoCodeBit | errno, whose text is the C library's.
std::uint32_t Win32CodeFromErrno(int errnoValue) noexcept;

// Maps (with the path when one is given), stores the code as the thread's last
// error and returns it.
std::uint32_t SetLastErrorFromErrno(int errnoValue, const char* systemPath = nullptr) noexcept;

}  // namespace WindowsPlatform
