#pragma once
// One section of the agent-style setting store seen as a SubsectionStore.
// Texts are read as stored; numbers are decimal digits and flags 1 or 0.
// SetString dates the write now, so that a later dated write elsewhere wins;
// SetStringUndated keeps the stored date.
//
// GetNumber, GetNumber64 and GetBool raise NotANumeral for a text that is
// empty or holds a non-digit and NumeralTooLarge for a number too large.

#include "RootServer/Settings/SettingStore.h"
#include "RootServer/Settings/SubsectionStore.h"

template <class Store>
class VNTSubsectionSettings final : public SubsectionStore {
public:
    // Neither the store nor the section's text is owned; both must outlive
    // this object.
    VNTSubsectionSettings(const Store* store, ConstData section) : store_(store), section_(section) {}

    std::string GetString(const char* name, bool& found) const override;
    bool SetString(const char* name, ConstData value) const override;
    bool SetStringUndated(const char* name, ConstData value) const override;
    std::uint32_t GetNumber(const char* name, bool& found) const override;
    bool SetNumber(const char* name, std::uint32_t value) const override;
    std::uint64_t GetNumber64(const char* name, bool& found, bool acceptNumber32) const override;
    bool SetNumber64(const char* name, std::uint64_t value) const override;
    bool GetBool(const char* name, bool& found) const override;
    bool SetBool(const char* name, bool value) const override;
    FileLocation GetLocation(const char* name, bool& found) const override;
    bool SetLocation(const char* name, const FileLocation& location) const override;
    bool Flush() const override;
    bool FlushSetting(const char* name) const override;
    bool ClearEffectiveDates() const override;

    const Store* GetStore() const { return store_; }
    ConstData GetSection() const { return section_; }

private:
    // The text of a present setting; found false for an absent or deleted one.
    std::string Read(const char* name, bool& found) const;

    const Store* store_;
    ConstData section_;
};
