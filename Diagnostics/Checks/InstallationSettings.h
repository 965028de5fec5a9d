#pragma once
// What the diagnostics tool reads of the installation's settings (the
// settings store, under HKEY_LOCAL_MACHINE): the root server's port, the host
// name the installer recorded, whether web reports are installed, and the
// reads that raise on anything unusual.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kServerKeyPath = "Software\\Vantrel\\Veroridira Dezovu";
inline constexpr const char* kInstallerKeyPath = "Software\\Vantrel\\Veroridira Dezovu\\Installer";
inline constexpr const char* kGatherServiceKeyPath = "Software\\Vantrel\\Veroridira Dezovu\\GatherService";
// The tool's own settings: "SupportServer" (the address the help links
// point to) and, in the subkey "Processes", the program that runs each
// service (a value named after the service) for machines without a service
// manager.
inline constexpr const char* kDiagnosticsKeyPath = "Software\\Vantrel\\Veroridira Dezovu\\Diagnostics";
inline constexpr const char* kDiagnosticsProcessesKeyPath =
    "Software\\Vantrel\\Veroridira Dezovu\\Diagnostics\\Processes";
inline constexpr const char* kDefaultSupportServer = "http://support.vantrel.example";

// The root server's HTTP port as decimal text: the leading decimal number of
// the text value "Port" when it is above 0, else "52311".
std::string GetServerPort();
// The value "Hostname" of the installer's key without a scheme and what
// follows the host ("http://h:52311/x" gives "h"); a text without "://" is
// used as it is; "127.0.0.1" when it cannot be read.
std::string GetInstallerHostName();
// The number value "VNTWebReportsInstalled" reads and is not 0.
bool IsWebReportsInstalled();

// Reads of a key under HKEY_LOCAL_MACHINE opened for reading: Windows::Error
// with the settings store's code when the key does not open,
// RegistryValueIsEmpty for a missing or empty value, WrongRegistryType for a
// value of another type.
std::uint32_t ReadRequiredRegistryNumber(std::string_view key, std::string_view name);
// The text up to its terminating zero.
std::string ReadRequiredRegistryText(std::string_view key, std::string_view name);
// The entries of a list value that are not empty, in order.
std::vector<std::string> ReadRequiredRegistryTextList(std::string_view key, std::string_view name);
