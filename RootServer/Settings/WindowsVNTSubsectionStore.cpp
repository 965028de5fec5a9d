#include "RootServer/Settings/WindowsVNTSubsectionStore.h"

#include <cstring>
#include <memory>
#include <vector>

#include "Sharewell/Base/TextCompare.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

namespace WindowsPlatform {

namespace {

std::string_view NameOf(const char* name) { return std::string_view(name ? name : "", TextLength(name)); }

// The bytes of a text up to its first NUL.
ConstData UpToNul(ConstData text) {
    const void* nul = std::memchr(text.begin, '\0', text.size());
    return nul ? ConstData(text.begin, static_cast<const char*>(nul)) : text;
}

}  // namespace

WindowsVNTSubsectionStore::WindowsVNTSubsectionStore(HKEY root, std::string path)
    : root_(root), path_(std::move(path)) {}

bool WindowsVNTSubsectionStore::Write(const char* name, std::uint32_t type, ConstData data) const {
    if (!root_) return false;
    RegistryKey key;
    if (TryOpenRegistryKey(root_, path_, KEY_SET_VALUE, key) != SettingsResult::Success) {
        std::unique_ptr<SettingsKey> created;
        if (root_->Create(path_, KEY_ALL_ACCESS, created) != SettingsResult::Success) return false;
        key = RegistryKey(std::move(created));
    }
    return key->SetValue(NameOf(name), type, data) == SettingsResult::Success;
}

std::string WindowsVNTSubsectionStore::GetString(const char* name, bool& found) const {
    std::vector<char> buffer(kTextBufferSize);
    std::uint32_t size = kTextBufferSize;
    found = ReadRegistryString(root_, path_, NameOf(name), buffer.data(), size);
    if (!found) return std::string();
    return std::string(buffer.data());  // up to the terminating NUL
}

bool WindowsVNTSubsectionStore::SetString(const char* name, ConstData value) const {
    return SetStringUndated(name, value);
}

bool WindowsVNTSubsectionStore::SetStringUndated(const char* name, ConstData value) const {
    return Write(name, REG_SZ, UpToNul(value));
}

std::uint32_t WindowsVNTSubsectionStore::GetNumber(const char* name, bool& found) const {
    std::uint32_t value = 0;
    found = ReadRegistryNumber(root_, path_, NameOf(name), value);
    return found ? value : 0;
}

bool WindowsVNTSubsectionStore::SetNumber(const char* name, std::uint32_t value) const {
    char bytes[4];
    for (int i = 0; i < 4; ++i, value >>= 8) bytes[i] = static_cast<char>(value & 0xFF);
    return Write(name, REG_DWORD, ConstData(bytes, sizeof bytes));
}

std::uint64_t WindowsVNTSubsectionStore::GetNumber64(const char* name, bool& found, bool acceptNumber32) const {
    found = false;
    RegistryKey key;
    if (root_ && TryOpenRegistryKey(root_, path_, KEY_QUERY_VALUE, key) == SettingsResult::Success) {
        SettingsValue value;
        if (key->QueryValue(NameOf(name), value) == SettingsResult::Success && value.type == REG_BINARY &&
            value.data.size() == 8) {
            std::uint64_t number = 0;
            for (std::size_t i = 8; i-- > 0;) number = (number << 8) | static_cast<unsigned char>(value.data[i]);
            found = true;
            return number;
        }
    }
    if (!acceptNumber32) return 0;
    return GetNumber(name, found);
}

bool WindowsVNTSubsectionStore::SetNumber64(const char* name, std::uint64_t value) const {
    char bytes[8];
    for (int i = 0; i < 8; ++i, value >>= 8) bytes[i] = static_cast<char>(value & 0xFF);
    return Write(name, REG_BINARY, ConstData(bytes, sizeof bytes));
}

bool WindowsVNTSubsectionStore::GetBool(const char* name, bool& found) const { return GetNumber(name, found) != 0; }

bool WindowsVNTSubsectionStore::SetBool(const char* name, bool value) const { return SetNumber(name, value ? 1 : 0); }

FileLocation WindowsVNTSubsectionStore::GetLocation(const char* name, bool& found) const {
    const std::string text = GetString(name, found);
    return found ? FileLocation(text) : FileLocation();
}

bool WindowsVNTSubsectionStore::SetLocation(const char* name, const FileLocation& location) const {
    return SetStringUndated(name, ConstData(location.str()));
}

bool WindowsVNTSubsectionStore::Flush() const {
    RegistryKey key;
    return root_ && TryOpenRegistryKey(root_, path_, KEY_WRITE, key) == SettingsResult::Success &&
           FlushRegistryKey(key);
}

bool WindowsVNTSubsectionStore::FlushSetting(const char*) const { return Flush(); }

bool WindowsVNTSubsectionStore::ClearEffectiveDates() const { return true; }

}  // namespace WindowsPlatform
