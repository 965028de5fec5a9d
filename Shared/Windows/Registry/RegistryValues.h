#pragma once
// Reading, writing and enumerating registry values. A root argument is a
// predefined root or an open key; paths are relative to it, "\"-separated.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Base/StringPL.h"
#include "Windows/Registry/RegistryErrors.h"
#include "Windows/Registry/RegistryTypes.h"

// The buffer size the program's string readers use.
inline constexpr std::uint32_t kRegistryStringBufferSize = 1024;

// Opens the key for querying and copies a REG_SZ value into the buffer: at
// most size - 1 bytes, with a NUL added when the data has none. size becomes
// the number of bytes read (a stored NUL included). False, with the buffer
// and size untouched, when the key or value is missing, the value is not
// REG_SZ or it does not fit.
bool ReadRegistryString(HKEY root, std::string_view path, std::string_view name, char* buffer, std::uint32_t& size);
// The same into a text, with a buffer of kRegistryStringBufferSize bytes; the
// text ends before the terminating NUL.
bool ReadRegistryString(HKEY root, std::string_view path, std::string_view name, StringPL& text);

// A REG_DWORD of 4 bytes; false when missing or of another type or size.
bool ReadRegistryNumber(HKEY root, std::string_view path, std::string_view name, std::uint32_t& value);

// Reads a whole REG_SZ value of an open key and drops one trailing NUL.
// RegistryValueIsEmpty for a value of zero bytes, WrongRegistryType for
// another type, Windows::Error with the registry's code when the query fails
// (2 for a missing value).
std::string ReadRegistryText(HKEY key, std::string_view name);
// The text as ReadRegistryText gives it, or the default when the key does not
// open for reading or the value is missing, empty or not REG_SZ.
std::string ReadRegistryTextOr(HKEY root, std::string_view path, std::string_view name, std::string_view fallback);
// The REG_DWORD value, or the default when the key does not open for reading
// or the value is missing, empty, not REG_DWORD or not 4 bytes.
std::uint32_t ReadRegistryNumberOr(HKEY root, std::string_view path, std::string_view name, std::uint32_t fallback);

// Opens an existing key with the right to set values and writes the text as
// REG_SZ of the text's length (no terminating NUL). Never creates the key.
bool WriteRegistryString(HKEY root, const StringPL& path, const StringPL& name, const StringPL& data);
// Opens an existing key with the right to set values, writes a REG_DWORD and,
// when asked, flushes the key. Never creates the key.
bool WriteRegistryNumber(HKEY root, std::string_view path, std::string_view name, std::uint32_t value,
                         bool flush = false);
// Creates the key at path when it is missing and writes every change of its
// values (texts as WriteRegistryString writes them) in one step: another
// process reading the key meanwhile finds it without them or with them
// all. False, with nothing written, when any of it fails.
bool WriteRegistryKeyValues(HKEY root, std::string_view path, const std::vector<SettingsValueWrite>& changes);
// Deletes one value of an existing key; false when the key does not open or
// the value is not there.
bool DeleteRegistryValue(HKEY root, std::string_view path, std::string_view name);

// Opens the key for querying and reads its values by index until the first
// index that fails, putting every REG_SZ value into the name-ordered map
// (name and data read into 1024-byte buffers; the data up to its first NUL).
// Values of other types are skipped. False when the key does not open.
bool EnumerateRegistryStrings(HKEY root, std::string_view path, std::map<StringPL, StringPL>& values);

// The texts of a REG_MULTI_SZ value's data, up to the empty text that ends it.
std::vector<std::string> SplitRegistryMultiString(const std::string& data);
