#pragma once
// The agent-style setting store: sections of settings, one key per setting
// holding its text and the date at which the text took effect. Dated writes
// (SetValue, a DeleteSetting that is not forced) yield to a later date that is
// already stored; undated writes always land. Sections and names are byte
// ranges; dates are Instants; newerExists is an optional out flag.

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Time/Instant.h"

template <class Iterator>
class SettingStore {
public:
    SettingStore() = default;
    SettingStore(const SettingStore&) = delete;
    SettingStore& operator=(const SettingStore&) = delete;
    virtual ~SettingStore() = default;

    // Every setting key of the section, standing on the first.
    virtual Iterator OpenSection(ConstData section) const = 0;
    // The one setting; at the end when it is absent.
    virtual Iterator OpenSetting(ConstData section, ConstData name) const = 0;
    virtual bool SetValue(ConstData section, ConstData name, ConstData value, Instant date,
                          bool* newerExists) const = 0;
    virtual bool SetValueOnly(ConstData section, ConstData name, ConstData value) const = 0;
    virtual bool SetEffectiveDate(ConstData section, ConstData name, Instant date) const = 0;
    // Not forced: a tombstone dated with the date, unless a later date is
    // stored (newerExists set, true). Forced: the text and date removed.
    virtual bool DeleteSetting(ConstData section, ConstData name, Instant date, bool* newerExists,
                               bool force) const = 0;
    virtual bool Flush() const = 0;
    virtual bool FlushSection(ConstData section) const = 0;
    virtual bool FlushSetting(ConstData section, ConstData name) const = 0;
    // Remove the dates (or the texts and dates) of every setting of every
    // section or of one section; false when any of them failed.
    virtual bool ClearAllEffectiveDates() const = 0;
    virtual bool ClearEffectiveDates(ConstData section) const = 0;
    virtual bool DeleteAllSettings() const = 0;
    virtual bool DeleteSettings(ConstData section) const = 0;

    // The one setting, as an iterator of its own.
    Iterator FindSetting(ConstData section, ConstData name) const {
        const Iterator opened = OpenSetting(section, name);
        return Iterator(opened);
    }
};
