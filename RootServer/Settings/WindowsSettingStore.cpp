#include "RootServer/Settings/WindowsSettingStore.h"

#include "Sharewell/SystemError/Error.h"
#include "Windows/Registry/RegistryKey.h"

namespace WindowsPlatform {

WindowsSettingStore::WindowsSettingStore(HKEY root, std::string storePath)
    : root_(root), storePath_(std::move(storePath)) {}

std::string WindowsSettingStore::SectionPath(ConstData section) const { return storePath_ + "\\" + section.ToString(); }

WindowsSetting WindowsSettingStore::MakeSetting(ConstData section, ConstData name) const {
    return WindowsSetting(root_, SectionPath(section), name.ToString());
}

WindowsSettingIterator WindowsSettingStore::OpenSection(ConstData section) const {
    return WindowsSettingIterator(new WSIInternal(root_, SectionPath(section)));
}

WindowsSettingIterator WindowsSettingStore::OpenSetting(ConstData section, ConstData name) const {
    return WindowsSettingIterator(new WSIInternal(root_, SectionPath(section), name.ToString()));
}

bool WindowsSettingStore::SetValue(ConstData section, ConstData name, ConstData value, Instant date,
                                   bool* newerExists) const {
    return MakeSetting(section, name).SetValue(value, date, newerExists);
}

bool WindowsSettingStore::SetValueOnly(ConstData section, ConstData name, ConstData value) const {
    return MakeSetting(section, name).SetValueOnly(value);
}

bool WindowsSettingStore::SetEffectiveDate(ConstData section, ConstData name, Instant date) const {
    return MakeSetting(section, name).SetEffectiveDate(date);
}

bool WindowsSettingStore::DeleteSetting(ConstData section, ConstData name, Instant date, bool* newerExists,
                                        bool force) const {
    return MakeSetting(section, name).Delete(date, newerExists, force);
}

bool WindowsSettingStore::FlushKey(const std::string& path) const {
    RegistryKey key;
    return root_ && TryOpenRegistryKey(root_, path, KEY_WRITE, key) == SettingsResult::Success && FlushRegistryKey(key);
}

bool WindowsSettingStore::Flush() const { return FlushKey(storePath_); }

bool WindowsSettingStore::FlushSection(ConstData section) const { return FlushKey(SectionPath(section)); }

bool WindowsSettingStore::FlushSetting(ConstData section, ConstData name) const {
    return FlushKey(SectionPath(section) + "\\" + name.ToString());
}

template <typename Operation>
bool WindowsSettingStore::ForEverySetting(ConstData section, Operation operation) const {
    bool succeeded = true;
    for (WindowsSettingIterator walk = OpenSection(section); !walk.AtEnd(); walk->Next()) {
        if (!operation(*walk)) succeeded = false;
    }
    return succeeded;
}

template <typename Operation>
bool WindowsSettingStore::ForEverySection(Operation operation) const {
    RegistryKey store;
    if (!root_ || TryOpenRegistryKey(root_, storePath_, KEY_READ | KEY_WRITE, store) != SettingsResult::Success)
        return false;
    bool succeeded = true;
    try {
        RegistrySubkeyEntry entry;
        for (std::uint32_t index = 0; EnumerateRegistrySubkey(store, index, entry); ++index) {
            if (!operation(ConstData(entry.name))) succeeded = false;
        }
    } catch (const Windows::Error&) {
        return false;
    }
    return succeeded;
}

bool WindowsSettingStore::ClearEffectiveDates(ConstData section) const {
    return ForEverySetting(section, [](WSIInterface& setting) { return setting.ClearEffectiveDate(); });
}

bool WindowsSettingStore::DeleteSettings(ConstData section) const {
    return ForEverySetting(section, [](WSIInterface& setting) { return setting.Delete(); });
}

bool WindowsSettingStore::ClearAllEffectiveDates() const {
    return ForEverySection([this](ConstData section) { return ClearEffectiveDates(section); });
}

bool WindowsSettingStore::DeleteAllSettings() const {
    return ForEverySection([this](ConstData section) { return DeleteSettings(section); });
}

}  // namespace WindowsPlatform
