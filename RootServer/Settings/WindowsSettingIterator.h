#pragma once
// Iterators over agent-style settings: over every setting key of a section,
// in the registry's enumeration order (tombstones included; ask IsDeleted),
// or over one named setting. WSIInterface is the iterator's interface,
// WSIInternal its registry implementation, and WindowsSettingIterator the
// owning handle that callers hold: copying the handle clones the iterator,
// destroying it releases the iterator.

#include <cstdint>
#include <string>

#include "RootServer/Settings/WindowsSetting.h"
#include "Sharewell/Base/ConstData.h"

namespace WindowsPlatform {

class WSIInterface {
public:
    WSIInterface() = default;
    WSIInterface(const WSIInterface&) = default;
    WSIInterface& operator=(const WSIInterface&) = default;

    // Advances to the next setting (or the end); answers the iterator.
    virtual WSIInterface& Next() = 0;
    virtual bool AtEnd() const = 0;
    // The current setting's name and text.
    virtual ConstData GetName() = 0;
    virtual ConstData GetValue() = 0;
    virtual Instant GetEffectiveDate() = 0;
    virtual bool Exists() = 0;
    virtual bool IsDeleted() = 0;
    // Removes the current setting's effective date.
    virtual bool ClearEffectiveDate() = 0;
    // Removes the current setting's text and date (a forced deletion).
    virtual bool Delete() = 0;
    // A copy standing on the same setting, its cached state included; the
    // caller owns it and gives it back with Release.
    virtual WSIInterface* Clone() const = 0;
    virtual void Release() = 0;
    virtual HKEY GetRootKey() const = 0;
    virtual const char* GetSectionPath() const = 0;
    virtual bool IsSingle() const = 0;
    virtual std::uint32_t GetIndex() const = 0;
    virtual RegImpSetting* GetSetting() = 0;
    virtual ~WSIInterface();
};

class WSIInternal final : public WSIInterface {
public:
    // Over every setting of the section key at sectionPath below root,
    // standing on the first one (or at the end).
    WSIInternal(HKEY root, std::string sectionPath);
    // Over the one named setting; at the end at once when it does not exist.
    WSIInternal(HKEY root, std::string sectionPath, const std::string& name);
    WSIInternal(const WSIInternal&) = default;
    WSIInternal& operator=(const WSIInternal&) = default;
    ~WSIInternal() override;

    WSIInterface& Next() override;
    bool AtEnd() const override { return atEnd_; }
    ConstData GetName() override;
    ConstData GetValue() override;
    Instant GetEffectiveDate() override { return setting_.GetEffectiveDate(); }
    bool Exists() override { return setting_.Exists(); }
    bool IsDeleted() override { return setting_.IsDeleted(); }
    bool ClearEffectiveDate() override { return setting_.DeleteEffectiveDate(); }
    bool Delete() override;
    WSIInterface* Clone() const override { return new WSIInternal(*this); }
    void Release() override { delete this; }
    HKEY GetRootKey() const override { return root_; }
    const char* GetSectionPath() const override { return sectionPath_.c_str(); }
    bool IsSingle() const override { return single_; }
    std::uint32_t GetIndex() const override { return index_; }
    RegImpSetting* GetSetting() override { return &setting_; }

private:
    HKEY root_;
    std::string sectionPath_;
    bool single_ = false;
    bool atEnd_ = false;
    std::uint32_t index_ = 0;
    WindowsSetting setting_;
};

class WindowsSettingIterator {
public:
    WindowsSettingIterator() = default;
    // Takes ownership of the iterator.
    explicit WindowsSettingIterator(WSIInterface* iterator) : iterator_(iterator) {}
    WindowsSettingIterator(const WindowsSettingIterator& other);
    WindowsSettingIterator(WindowsSettingIterator&& other) noexcept : iterator_(other.iterator_) {
        other.iterator_ = nullptr;
    }
    WindowsSettingIterator& operator=(WindowsSettingIterator other) noexcept;
    ~WindowsSettingIterator();

    // True without an iterator, too.
    bool AtEnd() const { return !iterator_ || iterator_->AtEnd(); }
    WSIInterface* Get() const { return iterator_; }
    WSIInterface* operator->() const { return iterator_; }
    WSIInterface& operator*() const { return *iterator_; }

private:
    WSIInterface* iterator_ = nullptr;
};

}  // namespace WindowsPlatform
