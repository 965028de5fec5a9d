/*
 * Reads installation settings in two layers. The ReadRequired functions go through QueryRequired,
 * which opens the key, checks the value and raises on anything unusual, then decode the raw bytes
 * by type. The getters above them catch those exceptions or use a non-raising read, and answer a
 * default instead, so their callers need no error handling.
 */
#include "Diagnostics/Checks/InstallationSettings.h"

#include "Diagnostics/Checks/InstallationSettingsInternal.h"
#include "Sharewell/SystemError/Error.h"
#include "Windows/Registry/Registry.h"

namespace {

// The leading decimal number of a text as C's atoi reads it: blanks, an
// optional sign, then digits; 0 when there are none. Saturates instead of
// overflowing.
long long LeadingNumber(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Once the value reaches 100000000000 further digits are skipped, not added: thirteen
        // nines give 999999999999, far below overflow.
        if (value < 100000000000LL) value = value * 10 + (text[at] - '0');
    }
    return negative ? -value : value;
}

// Emptiness is tested before the type, so an empty value of the wrong type raises
// RegistryValueIsEmpty, not WrongRegistryType.
SettingsValue QueryRequired(std::string_view key, std::string_view name, std::uint32_t type) {
    const RegistryKey opened = OpenRegistryKey(HKEY_LOCAL_MACHINE, key, KEY_READ);
    SettingsValue value;
    const std::uint32_t result = opened->QueryValue(name, value);
    if (result == SettingsResult::NotFound) throw Windows::RegistryValueIsEmpty();
    if (result != SettingsResult::Success) throw Windows::Error(result);
    if (value.data.empty()) throw Windows::RegistryValueIsEmpty();
    if (value.type != type) throw Windows::WrongRegistryType();
    return value;
}

}  // namespace

std::string GetServerPort() {
    try {
        const long long port = LeadingNumber(ReadRequiredRegistryText(kServerKeyPath, "Port"));
        // " 8080x" gives "8080"; "0", "-5" and "abc" fall through to the default, as does a failed
        // read.
        if (port > 0) return std::to_string(port);
    } catch (const std::exception&) {}
    return "52311";
}

std::string GetInstallerHostName() {
    std::string host;
    try {
        host = ReadRequiredRegistryText(kInstallerKeyPath, "Hostname");
    } catch (const std::exception&) {
        return "127.0.0.1";
    }
    const std::size_t scheme = host.find("://");
    if (scheme == std::string::npos) return host;
    // The scheme goes first, so that the search for a colon finds the one before the port and not
    // the one in "://".
    host.erase(0, scheme + 3);
    const std::size_t colon = host.find(':');
    if (colon != std::string::npos) host.erase(colon);
    return host;
}

bool IsWebReportsInstalled() {
    try {
        return ReadRequiredRegistryNumber(kServerKeyPath, "VNTWebReportsInstalled") != 0;
    } catch (const std::exception&) {
        return false;
    }
}

std::string GetSupportServer() {
    std::string server = ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kDiagnosticsKeyPath, "SupportServer", "");
    while (!server.empty() && server.back() == '/') server.pop_back();
    // Trailing slashes are gone by now because MakeHelpLink appends a path that starts with one. A
    // setting made only of slashes ends up empty and gets the default too.
    return server.empty() ? kDefaultSupportServer : server;
}

std::uint32_t ReadRequiredRegistryNumber(std::string_view key, std::string_view name) {
    const SettingsValue value = QueryRequired(key, name, REG_DWORD);
    if (value.data.size() != 4) throw Windows::WrongRegistryType();
    std::uint32_t number = 0;
    // The bytes are stored lowest first, so the loop runs from the last one down: 10 00 00 00 in
    // hex gives 16. The cast to unsigned char keeps bytes above 7F from being sign-extended.
    for (std::size_t i = 4; i-- > 0;) number = (number << 8) | static_cast<unsigned char>(value.data[i]);
    return number;
}

std::string ReadRequiredRegistryText(std::string_view key, std::string_view name) {
    std::string text = QueryRequired(key, name, REG_SZ).data;
    // Cuts at the first zero, so the terminator and whatever follows it stay out of the result; a
    // text without one is kept whole.
    const std::size_t end = text.find('\0');
    if (end != std::string::npos) text.erase(end);
    return text;
}

std::vector<std::string> ReadRequiredRegistryTextList(std::string_view key, std::string_view name) {
    const std::string data = QueryRequired(key, name, REG_MULTI_SZ).data;
    std::vector<std::string> entries;
    std::size_t start = 0;
    // Works with or without closing zeros: "a", 0, "b", 0, 0 yields "a" and "b", the empty
    // stretches being skipped. start grows by at least one each round, which ends the loop.
    while (start <= data.size()) {
        std::size_t end = data.find('\0', start);
        if (end == std::string::npos) end = data.size();
        if (end > start) entries.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}
