#pragma once

#include <cstdint>

// The DWORD "MINIDUMP_TYPE" under HKEY_CURRENT_USER\Software\Vantrel, or 0
// when the key or value is missing, unreadable or not a DWORD.
std::uint32_t ReadCrashDumpSetting() noexcept;
