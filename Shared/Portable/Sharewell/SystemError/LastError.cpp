/*
 * Keeps one code per thread, starting at 0, with no locking needed.
 */
#include "Sharewell/SystemError/LastError.h"

namespace WindowsPlatform {

namespace {
thread_local std::uint32_t lastError = 0;
}

std::uint32_t GetLastError() noexcept { return lastError; }

void SetLastError(std::uint32_t code) noexcept { lastError = code; }

}  // namespace WindowsPlatform
