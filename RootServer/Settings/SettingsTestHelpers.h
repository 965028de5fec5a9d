#pragma once
// Test helpers: raw registry reads and writes beside the store under test,
// and the fixed dates the tests write.

#include <gtest/gtest.h>

#include <string>

#include "RootServer/Settings/EffectiveDate.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Windows/Registry/Registry.h"
#include "Windows/Registry/RegistryKeyInternal.h"

namespace SettingsTesting {

inline constexpr const char* kStorePath = "Software\\Vantrel\\DoravavuveVorovu\\Settings";
inline constexpr const char* kClientPath = "Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client";

inline std::string SettingPath(const std::string& name, const char* section = kClientPath) {
    return std::string(section) + "\\" + name;
}

// Sets one value, creating the key.
inline void Put(const std::string& keyPath, const std::string& valueName, std::uint32_t type, const std::string& data) {
    RegistryKey key = CreateRegistryKeyWithAccess(HKEY_LOCAL_MACHINE, keyPath, KEY_ALL_ACCESS);
    ASSERT_EQ(key->SetValue(valueName, type, data), 0u) << keyPath << " " << valueName;
}

// Makes the key without values.
inline void MakeKey(const std::string& keyPath) { ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, keyPath)); }

// The value as stored; type None when the key or value is missing.
inline SettingsValue Get(const std::string& keyPath, const std::string& valueName) {
    SettingsValue value;
    RegistryKey key;
    if (TryOpenRegistryKey(HKEY_LOCAL_MACHINE, keyPath, KEY_READ, key) == 0) key->QueryValue(valueName, value);
    return value;
}

inline bool KeyExists(const std::string& keyPath) {
    RegistryKey key;
    return TryOpenRegistryKey(HKEY_LOCAL_MACHINE, keyPath, KEY_READ, key) == 0;
}

// 2026-12-01 00:00:00 UTC plus a number of seconds.
inline Instant Day(std::int64_t seconds = 0) { return Instant((1796083200LL + seconds) * 1000000LL); }

inline std::string DateText(Instant date) {
    std::string text;
    EXPECT_TRUE(FormatEffectiveDate(date, text));
    return text;
}

// A Client setting with a value and, when given, a date.
inline void PutClientSetting(const std::string& name, const std::string& value, const Instant* date = nullptr) {
    Put(SettingPath(name), "value", REG_SZ, value);
    if (date) Put(SettingPath(name), "effective date", REG_SZ, DateText(*date));
}

}  // namespace SettingsTesting
