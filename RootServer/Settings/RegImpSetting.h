#pragma once
// One agent-style setting: a registry key named by the setting below its
// section key, holding the text "value" and the "effective date" at which the
// text took effect. The object loads what it is asked for on first use and
// caches it for its own lifetime; every operation of the store builds a fresh
// object, so each sees the registry as it is at that moment.
//
// A setting is absent when its key is missing or holds neither value, present
// when it has a "value", and deleted (a tombstone) when it has an "effective
// date" but no "value".

#include <cstdint>
#include <limits>
#include <string>

#include "Sharewell/Time/Instant.h"
#include "Windows/Registry/RegistryTypes.h"

class RegImpSetting {
public:
    enum class KeyState : std::uint8_t { Unknown = 0, Exists = 1, Absent = 2 };
    enum class DeletedState : std::uint8_t { Unknown = 0, Deleted = 1, NotDeleted = 2 };
    enum class PartState : std::uint8_t { Unknown = 0, Loaded = 1, Absent = 2 };

    // The date of a setting that has none.
    static constexpr Instant kNoDate{std::numeric_limits<std::int64_t>::min()};

    // sectionPath is the section key's path below root; the setting's key is
    // sectionPath + "\" + name.
    RegImpSetting(HKEY root, const std::string& sectionPath, std::string name);
    RegImpSetting(const RegImpSetting&) = default;
    RegImpSetting& operator=(const RegImpSetting&) = default;
    virtual ~RegImpSetting();

    // Removes the "effective date"; true when removed or not there.
    virtual bool DeleteEffectiveDate() = 0;
    // Read "value" / "effective date" into the cache; false when there is none.
    virtual bool LoadValue() = 0;
    virtual bool LoadEffectiveDate() = 0;
    // Loads whatever of the value and the date is not known yet.
    virtual void Load() = 0;
    // True when the key exists afterwards (made here when missing).
    virtual bool CreateKey() = 0;
    // Removes "value"; true when removed or not there.
    virtual bool DeleteValue() = 0;

    bool Exists();
    bool IsDeleted();
    const std::string& GetValue();
    Instant GetEffectiveDate();

    HKEY GetRootKey() const { return root_; }
    const std::string& GetKeyPath() const { return keyPath_; }
    const std::string& GetName() const { return name_; }
    KeyState GetKeyState() const { return keyState_; }
    PartState GetValueState() const { return valueState_; }
    PartState GetDateState() const { return dateState_; }

protected:
    // Forgets everything cached, as for a new object.
    void ForgetState();

    HKEY root_;
    std::string keyPath_;
    std::string name_;
    KeyState keyState_ = KeyState::Unknown;
    DeletedState deletedState_ = DeletedState::Unknown;
    PartState valueState_ = PartState::Unknown;
    std::string value_;
    PartState dateState_ = PartState::Unknown;
    Instant date_ = kNoDate;
};
