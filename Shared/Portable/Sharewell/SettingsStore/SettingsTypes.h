#pragma once
// Vocabulary of the settings store, the Linux stand-in for the Windows
// registry: hives, value types, access rights and result codes. The numbers
// are the Win32 ones, so that the Windows-bound layer above passes them on
// unchanged and callers keep testing the codes they know.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The two hives. The machine-wide one is shared by every process of the
// installation; the per-account one has one file per user id.
enum class SettingsHive : std::uint8_t { LocalMachine, CurrentUser };

// Value types (Win32 numbering). Data is kept as raw bytes whatever the type.
namespace SettingsType {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t String = 1;        // REG_SZ
inline constexpr std::uint32_t ExpandString = 2;  // REG_EXPAND_SZ
inline constexpr std::uint32_t Binary = 3;        // REG_BINARY
inline constexpr std::uint32_t Number = 4;        // REG_DWORD, 4 bytes little-endian
inline constexpr std::uint32_t MultiString = 7;   // REG_MULTI_SZ
inline constexpr std::uint32_t Number64 = 11;     // REG_QWORD, 8 bytes little-endian
}  // namespace SettingsType

// One change of a key's values among several made at once: the value
// written, or deleted (a value that is not there is no failure).
struct SettingsValueWrite {
    std::string name;
    std::uint32_t type = SettingsType::String;
    std::string data;
    bool deleted = false;
};

// Access rights of an open key (Win32 numbering).
namespace SettingsAccess {
inline constexpr std::uint32_t QueryValue = 0x0001;
inline constexpr std::uint32_t SetValue = 0x0002;
inline constexpr std::uint32_t CreateSubKey = 0x0004;
inline constexpr std::uint32_t EnumerateSubKeys = 0x0008;
inline constexpr std::uint32_t Notify = 0x0010;
inline constexpr std::uint32_t CreateLink = 0x0020;
inline constexpr std::uint32_t Delete = 0x00010000;
inline constexpr std::uint32_t ReadControl = 0x00020000;
inline constexpr std::uint32_t Read = ReadControl | QueryValue | EnumerateSubKeys | Notify;  // 0x20019
inline constexpr std::uint32_t Write = ReadControl | SetValue | CreateSubKey;                // 0x20006
inline constexpr std::uint32_t All = 0x000F003F;
}  // namespace SettingsAccess

// Result codes (Win32 numbering); 0 is success.
namespace SettingsResult {
inline constexpr std::uint32_t Success = 0;
inline constexpr std::uint32_t NotFound = 2;       // ERROR_FILE_NOT_FOUND: key or value missing
inline constexpr std::uint32_t PathNotFound = 3;   // the hive's folder is missing and cannot be made
inline constexpr std::uint32_t AccessDenied = 5;   // right missing, key with subkeys, read-only hive
inline constexpr std::uint32_t InvalidHandle = 6;  // no key given
inline constexpr std::uint32_t OutOfMemory = 14;
inline constexpr std::uint32_t DiskFull = 112;
inline constexpr std::uint32_t InvalidParameter = 87;  // bad name, bad path
inline constexpr std::uint32_t Busy = 170;             // another process held the hive too long
inline constexpr std::uint32_t MoreData = 234;         // a buffer was too small
inline constexpr std::uint32_t NoMoreItems = 259;      // enumeration index past the end
inline constexpr std::uint32_t BadDatabase = 1009;     // the hive file is not a settings database
inline constexpr std::uint32_t RegistryCorrupt = 1015;
inline constexpr std::uint32_t RegistryIOFailed = 1016;
inline constexpr std::uint32_t KeyDeleted = 1018;       // the open key was deleted meanwhile
inline constexpr std::uint32_t UnsupportedType = 1630;  // a value of another type than asked for
}  // namespace SettingsResult

// Longest key name component and longest value name (Win32 limits).
inline constexpr std::size_t kMaxSettingsKeyNameLength = 255;
inline constexpr std::size_t kMaxSettingsValueNameLength = 16383;

// Times are Win32 file times: 100-nanosecond ticks since 1601-01-01 UTC.
using SettingsFileTime = std::uint64_t;

// One typed value.
struct SettingsValue {
    std::string name;
    std::uint32_t type = SettingsType::None;
    std::string data;  // raw bytes
};

// One subkey as enumeration reports it.
struct SettingsSubKey {
    std::string name;
    std::string className;
    SettingsFileTime lastWriteTime = 0;
};

// What a key holds, with the longest names and data (in bytes, without NUL).
struct SettingsKeyInfo {
    std::string className;
    std::uint32_t subKeyCount = 0;
    std::uint32_t maxSubKeyNameLength = 0;
    std::uint32_t maxClassLength = 0;
    std::uint32_t valueCount = 0;
    std::uint32_t maxValueNameLength = 0;
    std::uint32_t maxValueDataLength = 0;
    SettingsFileTime lastWriteTime = 0;
};

// The name of a hive as the text forms spell it ("HKEY_LOCAL_MACHINE").
const char* SettingsHiveName(SettingsHive hive);
// Parses "HKEY_LOCAL_MACHINE"/"HKLM" or "HKEY_CURRENT_USER"/"HKCU" (any case).
bool ParseSettingsHiveName(std::string_view text, SettingsHive& hive);
