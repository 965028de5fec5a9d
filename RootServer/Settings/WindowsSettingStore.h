#pragma once
// The agent-style setting store in the registry: below the store key, one
// key per section, and below that one key per setting with the REG_SZ values
// "value" and "effective date".

#include <string>

#include "RootServer/Settings/SettingStore.h"
#include "RootServer/Settings/WindowsSettingIterator.h"

namespace WindowsPlatform {

class WindowsSettingStore final : public SettingStore<WindowsSettingIterator> {
public:
    WindowsSettingStore(HKEY root, std::string storePath);

    WindowsSettingIterator OpenSection(ConstData section) const override;
    WindowsSettingIterator OpenSetting(ConstData section, ConstData name) const override;
    bool SetValue(ConstData section, ConstData name, ConstData value, Instant date, bool* newerExists) const override;
    bool SetValueOnly(ConstData section, ConstData name, ConstData value) const override;
    bool SetEffectiveDate(ConstData section, ConstData name, Instant date) const override;
    bool DeleteSetting(ConstData section, ConstData name, Instant date, bool* newerExists, bool force) const override;
    bool Flush() const override;
    bool FlushSection(ConstData section) const override;
    bool FlushSetting(ConstData section, ConstData name) const override;
    bool ClearAllEffectiveDates() const override;
    bool ClearEffectiveDates(ConstData section) const override;
    bool DeleteAllSettings() const override;
    bool DeleteSettings(ConstData section) const override;

    HKEY GetRootKey() const { return root_; }
    const std::string& GetStorePath() const { return storePath_; }

private:
    std::string SectionPath(ConstData section) const;
    WindowsSetting MakeSetting(ConstData section, ConstData name) const;
    bool FlushKey(const std::string& path) const;
    // Runs the operation on every section key; false when any failed or the
    // store key cannot be opened or walked.
    template <typename Operation>
    bool ForEverySection(Operation operation) const;
    template <typename Operation>
    bool ForEverySetting(ConstData section, Operation operation) const;

    HKEY root_;
    std::string storePath_;
};

}  // namespace WindowsPlatform
