#include "RootServer/Settings/WindowsSetting.h"

#include <memory>

#include "RootServer/Settings/EffectiveDate.h"
#include "Sharewell/SettingsStore/SettingsHiveLock.h"
#include "Sharewell/SystemError/Error.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

constexpr const char* kValueName = "value";
constexpr const char* kDateName = "effective date";

// Reads a whole text value of the setting's key: false when the key does not
// open for reading or the value is missing or of another type.
bool ReadText(HKEY root, const std::string& keyPath, const char* valueName, std::string& text) {
    RegistryKey key;
    if (TryOpenRegistryKey(root, keyPath, KEY_READ, key) != SettingsResult::Success) return false;
    try {
        text = ReadRegistryText(key, valueName);
        return true;
    } catch (const Windows::RegistryValueIsEmpty&) {
        // A value of zero bytes is the empty text.
        text.clear();
        return true;
    } catch (const Windows::WrongRegistryType&) {
    } catch (const Windows::Error&) {}
    return false;
}

// The hive whose lock serialises the dated writes of every process and
// thread, so that comparing the stored date and writing the new one is one
// step for other dated writers.
SettingsHive HiveOf(HKEY root) { return root ? root->Hive() : SettingsHive::LocalMachine; }

}  // namespace

bool WindowsSetting::CreateKey() {
    if (!root_) return false;
    RegistryKey key;
    if (TryOpenRegistryKey(root_, keyPath_, KEY_QUERY_VALUE, key) == SettingsResult::Success) return true;
    std::unique_ptr<SettingsKey> created;
    return root_->Create(keyPath_, KEY_ALL_ACCESS, created) == SettingsResult::Success;
}

bool WindowsSetting::LoadValue() {
    std::string text;
    if (!ReadText(root_, keyPath_, kValueName, text)) return false;
    value_ = std::move(text);
    return true;
}

bool WindowsSetting::LoadEffectiveDate() {
    std::string text;
    Instant date;
    if (!ReadText(root_, keyPath_, kDateName, text) || !ParseEffectiveDate(ConstData(text), date)) return false;
    date_ = date;
    return true;
}

void WindowsSetting::Load() {
    if (valueState_ != PartState::Unknown && dateState_ != PartState::Unknown) return;
    RegistryKey key;
    if (!root_ || TryOpenRegistryKey(root_, keyPath_, KEY_READ, key) != SettingsResult::Success) {
        keyState_ = KeyState::Absent;
        valueState_ = PartState::Absent;
        dateState_ = PartState::Absent;
        value_.clear();
        date_ = kNoDate;
        return;
    }
    keyState_ = KeyState::Exists;
    if (valueState_ == PartState::Unknown) {
        valueState_ = LoadValue() ? PartState::Loaded : PartState::Absent;
        if (valueState_ == PartState::Absent) value_.clear();
    }
    if (dateState_ == PartState::Unknown) {
        dateState_ = LoadEffectiveDate() ? PartState::Loaded : PartState::Absent;
        if (dateState_ == PartState::Absent) date_ = kNoDate;
    }
}

bool WindowsSetting::WriteText(const char* valueName, ConstData text) const {
    RegistryKey key;
    if (TryOpenRegistryKey(root_, keyPath_, KEY_SET_VALUE, key) != SettingsResult::Success) return false;
    return key->SetValue(valueName, REG_SZ, text) == SettingsResult::Success;
}

bool WindowsSetting::WriteDate(Instant date) const {
    std::string text;
    return FormatEffectiveDate(date, text) && WriteText(kDateName, ConstData(text));
}

bool WindowsSetting::RemoveValue(const char* valueName) const {
    RegistryKey key;
    if (!root_ || TryOpenRegistryKey(root_, keyPath_, KEY_SET_VALUE, key) != SettingsResult::Success) return false;
    const std::uint32_t result = key->DeleteValue(valueName);
    return result == SettingsResult::Success || result == SettingsResult::NotFound;
}

bool WindowsSetting::DeleteValue() {
    // Deleting a setting that has no key makes the key, for the tombstone.
    return CreateKey() && RemoveValue(kValueName);
}

bool WindowsSetting::DeleteEffectiveDate() { return RemoveValue(kDateName); }

Instant WindowsSetting::ReloadEffectiveDate() {
    dateState_ = PartState::Unknown;
    return GetEffectiveDate();
}

bool WindowsSetting::SetValue(ConstData text, Instant date, bool* newerExists) {
    const SettingsHiveLock lock(HiveOf(root_));
    // Under the lock the date is read afresh: another writer may have dated
    // the setting since this object cached it.
    const Instant stored = ReloadEffectiveDate();
    if (dateState_ == PartState::Loaded && stored > date) {
        if (newerExists) *newerExists = true;
        return false;
    }
    if (newerExists) *newerExists = false;
    CreateKey();
    if (!WriteText(kValueName, text)) return false;
    const bool dated = WriteDate(date);
    keyState_ = KeyState::Exists;
    value_ = text.ToString();
    valueState_ = PartState::Loaded;
    date_ = date;
    dateState_ = PartState::Loaded;
    deletedState_ = DeletedState::NotDeleted;
    return dated;
}

bool WindowsSetting::SetValueOnly(ConstData text) {
    CreateKey();
    return WriteText(kValueName, text);
}

bool WindowsSetting::SetEffectiveDate(Instant date) {
    CreateKey();
    return WriteDate(date);
}

bool WindowsSetting::Delete(Instant date, bool* newerExists, bool force) {
    if (force) {
        const bool dateDeleted = DeleteEffectiveDate();
        if (newerExists) *newerExists = false;
        if (!DeleteValue()) return false;
        value_.clear();
        valueState_ = PartState::Absent;
        if (dateDeleted) {
            date_ = kNoDate;
            dateState_ = PartState::Absent;
            deletedState_ = DeletedState::NotDeleted;
        }
        return dateDeleted;
    }

    const SettingsHiveLock lock(HiveOf(root_));
    const Instant stored = ReloadEffectiveDate();
    if (dateState_ == PartState::Loaded && stored > date) {
        if (newerExists) *newerExists = true;
        return true;
    }
    if (newerExists) *newerExists = false;
    if (!DeleteValue()) return false;
    value_.clear();
    valueState_ = PartState::Absent;
    if (!WriteDate(date)) {
        ForgetState();
        return false;
    }
    keyState_ = KeyState::Exists;
    deletedState_ = DeletedState::Deleted;
    date_ = date;
    dateState_ = PartState::Loaded;
    return true;
}
