#pragma once
// One section of settings as callers see it: a number, a text, a flag or a
// path read and written by name, whether the section is kept as agent-style
// dated settings (VNTSubsectionSettings) or as values of one server key
// (WindowsPlatform::WindowsVNTSubsectionStore).
//
// Names are NUL-terminated texts. Registry failures are results: a setting
// that cannot be read gives found = false and the empty result, a write that
// cannot be made answers false.

#include <cstdint>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Files/FileLocation.h"

class SubsectionStore {
public:
    SubsectionStore() = default;
    SubsectionStore(const SubsectionStore&) = delete;
    SubsectionStore& operator=(const SubsectionStore&) = delete;
    virtual ~SubsectionStore();

    // The text; "" when not found.
    virtual std::string GetString(const char* name, bool& found) const = 0;
    // Writes the text; on an agent-style section it is dated now.
    virtual bool SetString(const char* name, ConstData value) const = 0;
    // Writes the text and leaves the setting's effective date as it is.
    virtual bool SetStringUndated(const char* name, ConstData value) const = 0;
    // 0 when not found.
    virtual std::uint32_t GetNumber(const char* name, bool& found) const = 0;
    virtual bool SetNumber(const char* name, std::uint32_t value) const = 0;
    // 0 when not found. acceptNumber32 lets a server subsection answer a
    // 32-bit value where no 64-bit one is stored.
    virtual std::uint64_t GetNumber64(const char* name, bool& found, bool acceptNumber32) const = 0;
    virtual bool SetNumber64(const char* name, std::uint64_t value) const = 0;
    // false when not found.
    virtual bool GetBool(const char* name, bool& found) const = 0;
    virtual bool SetBool(const char* name, bool value) const = 0;
    // The empty location when not found.
    virtual FileLocation GetLocation(const char* name, bool& found) const = 0;
    virtual bool SetLocation(const char* name, const FileLocation& location) const = 0;
    // Writes the section's committed changes through to disk.
    virtual bool Flush() const = 0;
    virtual bool FlushSetting(const char* name) const = 0;
    // Removes the effective dates of every setting of the section.
    virtual bool ClearEffectiveDates() const = 0;

    // The stored text or number, or the fallback when not found.
    std::string GetStringOr(const char* name, const char* fallback) const;
    std::uint32_t GetNumberOr(const char* name, std::uint32_t fallback) const;
};
