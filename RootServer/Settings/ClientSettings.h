#pragma once
// The root server's settings in the registry under HKEY_LOCAL_MACHINE:
//
//   ClientSettingStore        the agent-style store,
//                             "Software\Vantrel\DoravavuveVorovu\Settings"
//   ClientSubsectionSettings  its section "Client" (setting keys such as
//                             "_VNTGather_Log_FileSizeLimit")
//   GatherServiceSettings     "Software\Vantrel\Veroridira Dezovu\GatherService"
//   PropServerSettings        "Software\Vantrel\Veroridira Dezovu\PropServer"
//
// Each object is built on first use and lives until the process exits; it
// reads nothing when built and looks at the registry afresh on every call.
//
// The GetClientSetting functions read the section "Client" with a default,
// and write a corrected value back when the stored one is out of range or
// malformed (keeping the setting's effective date).

#include <cstddef>
#include <cstdint>

#include "RootServer/Settings/SubsectionStore.h"
#include "RootServer/Settings/VNTSubsectionSettings.h"
#include "RootServer/Settings/WindowsSettingIterator.h"
#include "RootServer/Settings/WindowsSettingStore.h"
#include "RootServer/Settings/WindowsVNTSubsectionStore.h"

inline constexpr const char* kClientSettingStorePath = "Software\\Vantrel\\DoravavuveVorovu\\Settings";
inline constexpr const char* kClientSectionName = "Client";
inline constexpr const char* kGatherServiceSettingsPath = "Software\\Vantrel\\Veroridira Dezovu\\GatherService";
inline constexpr const char* kPropServerSettingsPath = "Software\\Vantrel\\Veroridira Dezovu\\PropServer";

// Copies the text of a present setting of "Client", with a NUL, into the
// buffer when it has at most size - 2 characters; true when copied. found
// tells whether the setting is present. The buffer is untouched on false.
bool GetClientSettingText(const char* name, char* buffer, std::size_t size, bool& found);

// Reads a number of "Client" (leading spaces allowed, then decimal digits).
// No setting: value = default, false, nothing written. An empty text, or
// spaces only: the default, true. A text that is no number: the default; a
// number above the maximum or 32 bits: the maximum; then below the minimum:
// the minimum; a corrected value is written back and the result is whether
// that write succeeded.
bool GetClientSettingNumber(const char* name, std::uint32_t& value, std::uint32_t minimum, std::uint32_t maximum,
                            std::uint32_t defaultValue);
