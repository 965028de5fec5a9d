#include "Windows/Registry/RegistryValues.h"

#include <cstring>

#include "Sharewell/Base/CaughtException.h"
#include "Sharewell/SettingsStore/SettingsValueCache.h"
#include "Sharewell/SystemError/Error.h"
#include "Windows/Registry/RegistryFailure.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValuesInternal.h"

namespace {

// Registry exceptions keep their class when carried to another thread.
const ExceptionCatcherRegistration<Windows::RegistryValueIsEmpty> emptyCatcher;
const ExceptionCatcherRegistration<Windows::WrongRegistryType> typeCatcher;

// Opens the key and queries one value; the registry's code.
std::uint32_t QueryValue(HKEY root, std::string_view path, std::string_view name, SettingsValue& value) {
    if (!root) return SettingsResult::InvalidHandle;
    return QueryCachedSettingsValue(*root, path, name, value);
}

std::uint32_t LittleEndian32(const std::string& data) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(data[i]);
    return value;
}

// The bytes up to the first NUL, as a C text read from a buffer is.
std::string_view UpToNul(std::string_view data) { return data.substr(0, data.find('\0')); }

}  // namespace

bool ReadRegistryString(HKEY root, std::string_view path, std::string_view name, char* buffer, std::uint32_t& size) {
    SettingsValue value;
    const std::uint32_t result = QueryValue(root, path, name, value);
    if (result != SettingsResult::Success) return RegistryFailed(result);
    if (value.type != SettingsType::String) return RegistryFailed(SettingsResult::UnsupportedType);
    // One byte of the buffer is kept for the NUL that may have to be added.
    if (size == 0 || value.data.size() > size - 1) return RegistryFailed(SettingsResult::MoreData);
    std::memcpy(buffer, value.data.data(), value.data.size());
    if (value.data.empty() || value.data.back() != '\0') buffer[value.data.size()] = '\0';
    size = static_cast<std::uint32_t>(value.data.size());
    return true;
}

bool ReadRegistryString(HKEY root, std::string_view path, std::string_view name, StringPL& text) {
    char buffer[kRegistryStringBufferSize];
    std::uint32_t size = sizeof buffer;
    if (!ReadRegistryString(root, path, name, buffer, size)) return false;
    text = StringPL(buffer, std::strlen(buffer));
    return true;
}

bool ReadRegistryNumber(HKEY root, std::string_view path, std::string_view name, std::uint32_t& value) {
    SettingsValue stored;
    const std::uint32_t result = QueryValue(root, path, name, stored);
    if (result != SettingsResult::Success) return RegistryFailed(result);
    if (stored.type != SettingsType::Number || stored.data.size() != 4)
        return RegistryFailed(SettingsResult::UnsupportedType);
    value = LittleEndian32(stored.data);
    return true;
}

std::string ReadRegistryText(HKEY key, std::string_view name) {
    if (!key) throw Windows::Error(SettingsResult::InvalidHandle);
    SettingsValue value;
    const std::uint32_t result = key->QueryValue(name, value);
    if (result != SettingsResult::Success) throw Windows::Error(result);
    if (value.data.empty()) throw Windows::RegistryValueIsEmpty();
    if (value.type != SettingsType::String) throw Windows::WrongRegistryType();
    if (value.data.back() == '\0') value.data.pop_back();
    return std::move(value.data);
}

std::string ReadRegistryTextOr(HKEY root, std::string_view path, std::string_view name, std::string_view fallback) {
    SettingsValue value;
    if (QueryValue(root, path, name, value) != SettingsResult::Success || value.data.empty() ||
        value.type != SettingsType::String)
        return std::string(fallback);
    if (value.data.back() == '\0') value.data.pop_back();
    return std::move(value.data);
}

std::uint32_t ReadRegistryNumberOr(HKEY root, std::string_view path, std::string_view name, std::uint32_t fallback) {
    SettingsValue value;
    if (QueryValue(root, path, name, value) != SettingsResult::Success || value.type != SettingsType::Number ||
        value.data.size() != 4)
        return fallback;
    return LittleEndian32(value.data);
}

bool WriteRegistryString(HKEY root, const StringPL& path, const StringPL& name, const StringPL& data) {
    RegistryKey key;
    std::uint32_t result = TryOpenRegistryKey(root, path, SettingsAccess::SetValue, key);
    if (result != SettingsResult::Success) return RegistryFailed(result);
    result = key->SetValue(name, SettingsType::String, data.GetData());
    return result == SettingsResult::Success || RegistryFailed(result);
}

bool WriteRegistryNumber(HKEY root, std::string_view path, std::string_view name, std::uint32_t value, bool flush) {
    RegistryKey key;
    std::uint32_t result = TryOpenRegistryKey(root, path, SettingsAccess::SetValue, key);
    if (result != SettingsResult::Success) return RegistryFailed(result);
    char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    result = key->SetValue(name, SettingsType::Number, ConstData(bytes, sizeof bytes));
    if (result == SettingsResult::Success && flush) result = key->Flush();
    return result == SettingsResult::Success || RegistryFailed(result);
}

bool WriteRegistryKeyValues(HKEY root, std::string_view path, const std::vector<SettingsValueWrite>& changes) {
    RegistryKey key;
    std::uint32_t result = TryOpenRegistryKey(root, "", SettingsAccess::All, key);
    if (result != SettingsResult::Success) return RegistryFailed(result);
    result = key->WriteKey(path, changes);
    return result == SettingsResult::Success || RegistryFailed(result);
}

bool DeleteRegistryValue(HKEY root, std::string_view path, std::string_view name) {
    RegistryKey key;
    std::uint32_t result = TryOpenRegistryKey(root, path, SettingsAccess::SetValue, key);
    if (result != SettingsResult::Success) return RegistryFailed(result);
    result = key->DeleteValue(name);
    return result == SettingsResult::Success || RegistryFailed(result);
}

bool EnumerateRegistryStrings(HKEY root, std::string_view path, std::map<StringPL, StringPL>& values) {
    RegistryKey key;
    const std::uint32_t result = TryOpenRegistryKey(root, path, SettingsAccess::QueryValue, key);
    if (result != SettingsResult::Success) return RegistryFailed(result);
    SettingsValue value;
    for (std::uint32_t index = 0; key->EnumerateValue(index, value) == SettingsResult::Success; ++index) {
        if (value.type != SettingsType::String) continue;
        // A name or data too long for its 1024-byte buffer fails the read at
        // this index, which ends the walk.
        if (value.name.size() >= kRegistryStringBufferSize || value.data.size() > kRegistryStringBufferSize) break;
        values[StringPL(value.name)] = StringPL(UpToNul(value.data));
    }
    return true;
}

bool ReadRegistryStringValues(std::string_view path, std::map<StringPL, StringPL>& values) {
    return EnumerateRegistryStrings(HKEY_LOCAL_MACHINE, path, values);
}

std::vector<std::string> SplitRegistryMultiString(const std::string& data) {
    std::vector<std::string> texts;
    std::size_t start = 0;
    while (start < data.size()) {
        const std::size_t end = data.find('\0', start);
        std::string text = data.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (text.empty()) break;
        texts.push_back(std::move(text));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return texts;
}
