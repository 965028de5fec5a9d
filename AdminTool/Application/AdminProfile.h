#pragma once
// The administration tool's profile: its remembered values under
// HKEY_CURRENT_USER\Software\Vantrel\VNEAdmin, one subkey per section, of the
// person running it. "LastRunInfo\Success" tells an installer whether the
// installer or masthead-creation run succeeded; "DebugOut" (in the key
// itself) names the debug log file.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char kAdminProfileKey[] = "Software\\Vantrel\\VNEAdmin";

class AdminProfile {
public:
    // A number of a section; the default when the value is missing or not a number.
    std::uint32_t GetInt(std::string_view section, std::string_view name, std::uint32_t fallback) const;
    // A text of a section; the default when missing.
    std::string GetString(std::string_view section, std::string_view name, std::string_view fallback = {}) const;
    // Writes a value, creating the section first; false when it cannot be written.
    bool WriteInt(std::string_view section, std::string_view name, std::uint32_t value);
    bool WriteString(std::string_view section, std::string_view name, const std::string& value);

    // The section's key path (an empty section is the profile's own key).
    static std::string SectionPath(std::string_view section);
};
