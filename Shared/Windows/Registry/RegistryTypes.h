#pragma once
// The registry's vocabulary as the program names it: root keys, value types
// and access rights, over the settings store (Sharewell/SettingsStore). An
// HKEY is a pointer to an open key of the store; the two predefined roots are
// constants usable before main.

#include <cstdint>

#include "Sharewell/SettingsStore/SettingsStore.h"

using HKEY = const SettingsKey*;

inline constexpr HKEY HKEY_LOCAL_MACHINE = &SettingsKey::localMachine;
inline constexpr HKEY HKEY_CURRENT_USER = &SettingsKey::currentUser;

// Value types.
inline constexpr std::uint32_t REG_NONE = SettingsType::None;
inline constexpr std::uint32_t REG_SZ = SettingsType::String;
inline constexpr std::uint32_t REG_EXPAND_SZ = SettingsType::ExpandString;
inline constexpr std::uint32_t REG_BINARY = SettingsType::Binary;
inline constexpr std::uint32_t REG_DWORD = SettingsType::Number;
inline constexpr std::uint32_t REG_MULTI_SZ = SettingsType::MultiString;
inline constexpr std::uint32_t REG_QWORD = SettingsType::Number64;

// Access rights.
inline constexpr std::uint32_t KEY_QUERY_VALUE = SettingsAccess::QueryValue;
inline constexpr std::uint32_t KEY_SET_VALUE = SettingsAccess::SetValue;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = SettingsAccess::CreateSubKey;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = SettingsAccess::EnumerateSubKeys;
inline constexpr std::uint32_t KEY_NOTIFY = SettingsAccess::Notify;
inline constexpr std::uint32_t KEY_READ = SettingsAccess::Read;
inline constexpr std::uint32_t KEY_WRITE = SettingsAccess::Write;
inline constexpr std::uint32_t KEY_ALL_ACCESS = SettingsAccess::All;
