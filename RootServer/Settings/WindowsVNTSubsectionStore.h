#pragma once
// A server subsection: one registry key whose values are the settings, by
// name, with native types: texts and paths REG_SZ (at most 16,383 bytes
// read), 32-bit numbers and flags REG_DWORD, 64-bit numbers an 8-byte
// REG_BINARY, least significant byte first. No dates: every write lands.
// Every operation opens the key afresh.

#include <string>

#include "RootServer/Settings/SubsectionStore.h"
#include "Windows/Registry/RegistryTypes.h"

namespace WindowsPlatform {

class WindowsVNTSubsectionStore final : public SubsectionStore {
public:
    // The largest text read, its NUL included.
    static constexpr std::uint32_t kTextBufferSize = 16384;

    WindowsVNTSubsectionStore(HKEY root, std::string path);

    std::string GetString(const char* name, bool& found) const override;
    // The same as SetStringUndated: a server subsection keeps no dates.
    bool SetString(const char* name, ConstData value) const override;
    bool SetStringUndated(const char* name, ConstData value) const override;
    std::uint32_t GetNumber(const char* name, bool& found) const override;
    bool SetNumber(const char* name, std::uint32_t value) const override;
    // Only an 8-byte REG_BINARY counts, or with acceptNumber32 a REG_DWORD.
    std::uint64_t GetNumber64(const char* name, bool& found, bool acceptNumber32) const override;
    bool SetNumber64(const char* name, std::uint64_t value) const override;
    // Any non-zero REG_DWORD is true.
    bool GetBool(const char* name, bool& found) const override;
    bool SetBool(const char* name, bool value) const override;
    FileLocation GetLocation(const char* name, bool& found) const override;
    bool SetLocation(const char* name, const FileLocation& location) const override;
    bool Flush() const override;
    bool FlushSetting(const char* name) const override;
    // Nothing to clear; true.
    bool ClearEffectiveDates() const override;

    HKEY GetRootKey() const { return root_; }
    const std::string& GetPath() const { return path_; }

private:
    // Creates the key when missing and sets one value.
    bool Write(const char* name, std::uint32_t type, ConstData data) const;

    HKEY root_;
    std::string path_;
};

}  // namespace WindowsPlatform
