#pragma once
// The text form of the settings store, in the style of ".reg" files, for test
// fixtures and the vntreg tool:
//
//   VNTREG 1
//
//   [HKEY_LOCAL_MACHINE\Software\Vantrel\Example]
//   @="the default value"
//   "Text"="bytes as written, \"quoted\", \\ and \x00 escaped"
//   "Count"=dword:0000002a
//   "Big"=qword:00000001ffffffff
//   "Blob"=hex:01,02,ff
//   "List"=hex(7):61,00,62,00,00
//   "Gone"=-
//   [-HKEY_CURRENT_USER\Software\Old]
//
// A "..." value is REG_SZ holding exactly the quoted bytes (no terminating NUL
// is added); "\xHH" gives any byte. hex(N) gives any type N with raw bytes,
// and a line ending in "\" continues on the next. "[-key]" deletes a key with
// everything below it and "name"=- deletes a value. Lines starting with ";"
// or "#" are comments. Export writes the same form, so an export imported into
// an empty store gives the same keys, types and bytes.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "Sharewell/SettingsStore/SettingsStore.h"

inline constexpr const char* kSettingsTextHeader = "VNTREG 1";

// Writes the header, then the key and everything below it.
std::uint32_t ExportSettings(const SettingsKey& key, std::ostream& out);
// Writes one key's section (its values, no subkeys) without the header.
std::uint32_t ExportSettingsKey(const SettingsKey& key, std::ostream& out);

// What an import does with a value the store holds already.
enum class SettingsImportMode {
    Replace,       // the text's value replaces it
    KeepExisting,  // it stays; only values the store lacks are set (an
                   // installation's defaults, applied again on an upgrade)
};

// Applies a text to the store. On a malformed line, answers InvalidParameter
// and describes the line in error ("line 3: ..."); on a store failure,
// answers its code. Changes before the failing line stay applied. Deletions
// ("[-key]", "name"=-) are carried out in either mode.
std::uint32_t ImportSettings(std::istream& in, std::string& error,
                             SettingsImportMode mode = SettingsImportMode::Replace);

// The text form of one value's data after "name=" (e.g. dword:0000002a).
std::string FormatSettingsValueData(std::uint32_t type, const std::string& data);
// A name or text in quotes, with the escapes above.
std::string QuoteSettingsText(std::string_view text);
