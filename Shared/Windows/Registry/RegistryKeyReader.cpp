#include "Windows/Registry/RegistryKeyReader.h"

#include "Sharewell/SystemError/Error.h"
#include "Windows/Registry/RegistryErrors.h"
#include "Windows/Registry/RegistryValues.h"

RegistryKeyReader::RegistryKeyReader(HKEY root, std::string_view path)
    : key_(OpenRegistryKey(root, path, SettingsAccess::Read)) {}

SettingsValue RegistryKeyReader::Query(std::string_view name, std::uint32_t type) const {
    SettingsValue value;
    const std::uint32_t result = key_->QueryValue(name, value);
    if (result == SettingsResult::NotFound) throw Windows::RegistryValueIsEmpty();
    if (result != SettingsResult::Success) throw Windows::Error(result);
    if (value.data.empty()) throw Windows::RegistryValueIsEmpty();
    if (value.type != type) throw Windows::WrongRegistryType();
    return value;
}

std::string RegistryKeyReader::ReadString(std::string_view name) const {
    SettingsValue value = Query(name, SettingsType::String);
    value.data.resize(value.data.find('\0') == std::string::npos ? value.data.size() : value.data.find('\0'));
    return std::move(value.data);
}

std::uint32_t RegistryKeyReader::ReadNumber(std::string_view name) const {
    const SettingsValue value = Query(name, SettingsType::Number);
    if (value.data.size() != 4) throw Windows::WrongRegistryType();
    std::uint32_t number = 0;
    for (std::size_t i = 4; i-- > 0;) number = (number << 8) | static_cast<unsigned char>(value.data[i]);
    return number;
}

std::vector<std::string> RegistryKeyReader::ReadStringList(std::string_view name) const {
    return SplitRegistryMultiString(Query(name, SettingsType::MultiString).data);
}

std::string RegistryKeyReader::ReadStringOr(std::string_view name, std::string_view fallback) const {
    try {
        return ReadString(name);
    } catch (const Windows::RegistryValueIsEmpty&) {
    } catch (const Windows::WrongRegistryType&) {
    } catch (const Windows::Error&) {}
    return std::string(fallback);
}

std::uint32_t RegistryKeyReader::ReadNumberOr(std::string_view name, std::uint32_t fallback) const {
    try {
        return ReadNumber(name);
    } catch (const Windows::RegistryValueIsEmpty&) {
    } catch (const Windows::WrongRegistryType&) {
    } catch (const Windows::Error&) {}
    return fallback;
}
