#include "RootServer/Settings/WindowsSettingIterator.h"

#include <utility>

#include "Sharewell/SystemError/Error.h"
#include "Windows/Registry/RegistryKey.h"

namespace WindowsPlatform {

WSIInterface::~WSIInterface() = default;

WSIInternal::WSIInternal(HKEY root, std::string sectionPath)
    : root_(root), sectionPath_(std::move(sectionPath)), setting_(root, sectionPath_, std::string()) {
    Next();
}

WSIInternal::WSIInternal(HKEY root, std::string sectionPath, const std::string& name)
    : root_(root), sectionPath_(std::move(sectionPath)), single_(true), setting_(root, sectionPath_, name) {
    atEnd_ = !setting_.Exists();
}

WSIInternal::~WSIInternal() = default;

WSIInterface& WSIInternal::Next() {
    if (single_) {
        atEnd_ = true;
        return *this;
    }
    RegistryKey section;
    if (!root_ || TryOpenRegistryKey(root_, sectionPath_, KEY_READ, section) != SettingsResult::Success) {
        atEnd_ = true;
        return *this;
    }
    RegistrySubkeyEntry entry;
    try {
        RegistrySubkeyAt(entry, section, index_);
    } catch (const Windows::Error&) {
        // The end of the list, or a failure that ends the walk as well.
        atEnd_ = true;
        return *this;
    }
    setting_ = WindowsSetting(root_, sectionPath_, std::move(entry.name));
    ++index_;
    return *this;
}

ConstData WSIInternal::GetName() { return ConstData(setting_.GetName()); }

ConstData WSIInternal::GetValue() { return ConstData(setting_.GetValue()); }

bool WSIInternal::Delete() { return setting_.Delete(RegImpSetting::kNoDate, nullptr, true); }

WindowsSettingIterator::WindowsSettingIterator(const WindowsSettingIterator& other)
    : iterator_(other.iterator_ ? other.iterator_->Clone() : nullptr) {}

WindowsSettingIterator& WindowsSettingIterator::operator=(WindowsSettingIterator other) noexcept {
    std::swap(iterator_, other.iterator_);
    return *this;
}

WindowsSettingIterator::~WindowsSettingIterator() {
    if (iterator_) iterator_->Release();
}

}  // namespace WindowsPlatform
