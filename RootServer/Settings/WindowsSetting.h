#pragma once
// An agent-style setting kept in the registry (see RegImpSetting), with the
// writes the setting store makes: dated writes that yield to a later stored
// date, undated writes, and deletions that leave a dated tombstone.

#include "RootServer/Settings/RegImpSetting.h"
#include "Sharewell/Base/ConstData.h"

class WindowsSetting : public RegImpSetting {
public:
    using RegImpSetting::RegImpSetting;

    bool DeleteEffectiveDate() override;
    bool LoadValue() override;
    bool LoadEffectiveDate() override;
    void Load() override;
    bool CreateKey() override;
    bool DeleteValue() override;

    // Writes the text dated with the date, unless a later date is stored:
    // then newerExists (when given) is set and nothing is written (false).
    // An equal date does not block.
    bool SetValue(ConstData text, Instant date, bool* newerExists);
    // Writes the text and leaves the date as it is.
    bool SetValueOnly(ConstData text);
    bool SetEffectiveDate(Instant date);
    // Not forced: unless a later date is stored (then newerExists is set and
    // the answer is true), removes the text and dates the tombstone with the
    // date. Forced: removes the text and the date, leaving the key bare.
    bool Delete(Instant date, bool* newerExists, bool force);

private:
    // Writes one REG_SZ value of the key (which must exist).
    bool WriteText(const char* valueName, ConstData text) const;
    bool WriteDate(Instant date) const;
    bool RemoveValue(const char* valueName) const;
    // Reads the stored date afresh, whatever is cached.
    Instant ReloadEffectiveDate();
};
