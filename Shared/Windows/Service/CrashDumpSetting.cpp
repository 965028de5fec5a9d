#include "Windows/Service/CrashDumpSetting.h"

#include "Windows/Registry/RegistryValues.h"

std::uint32_t ReadCrashDumpSetting() noexcept {
    try {
        return ReadRegistryNumberOr(HKEY_CURRENT_USER, "Software\\Vantrel", "MINIDUMP_TYPE", 0);
    } catch (...) {
        return 0;  // an unreadable setting leaves reports off
    }
}
