#pragma once
// The parts of ClientSettings that only its own file and its tests use; not for
// other production code.

#include "RootServer/Settings/ClientSettings.h"

SettingStore<WindowsPlatform::WindowsSettingIterator>& ClientSettingStore();
SubsectionStore& ClientSubsectionSettings();
SubsectionStore& GatherServiceSettings();
SubsectionStore& PropServerSettings();

// A flag of "Client" as 1 or 0 (other numbers are repaired to 1); value is the
// default and the result false when the setting is absent or cannot be
// repaired.
bool GetClientSettingBool(const char* name, bool& value, bool defaultValue);
