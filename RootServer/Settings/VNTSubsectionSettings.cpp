#include "RootServer/Settings/VNTSubsectionSettings.h"

#include <cstring>

#include "RootServer/Settings/WindowsSettingStore.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Time/Clock.h"

namespace {

ConstData NameOf(const char* name) { return ConstData(name, TextLength(name)); }

}  // namespace

template <class Store>
std::string VNTSubsectionSettings<Store>::Read(const char* name, bool& found) const {
    auto setting = store_->FindSetting(section_, NameOf(name));
    found = !setting.AtEnd() && !setting->IsDeleted();
    if (!found) return std::string();
    return setting->GetValue().ToString();
}

template <class Store>
std::string VNTSubsectionSettings<Store>::GetString(const char* name, bool& found) const {
    return Read(name, found);
}

template <class Store>
bool VNTSubsectionSettings<Store>::SetString(const char* name, ConstData value) const {
    return store_->SetValue(section_, NameOf(name), value, GetCurrentInstant(), nullptr);
}

template <class Store>
bool VNTSubsectionSettings<Store>::SetStringUndated(const char* name, ConstData value) const {
    return store_->SetValueOnly(section_, NameOf(name), value);
}

template <class Store>
std::uint32_t VNTSubsectionSettings<Store>::GetNumber(const char* name, bool& found) const {
    const std::string text = Read(name, found);
    return found ? ParseUInt32Numeral(ConstData(text)) : 0;
}

template <class Store>
bool VNTSubsectionSettings<Store>::SetNumber(const char* name, std::uint32_t value) const {
    return SetString(name, NumeralFormatter(value).GetData());
}

template <class Store>
std::uint64_t VNTSubsectionSettings<Store>::GetNumber64(const char* name, bool& found, bool) const {
    const std::string text = Read(name, found);
    return found ? ParseUInt64Numeral(ConstData(text)) : 0;
}

template <class Store>
bool VNTSubsectionSettings<Store>::SetNumber64(const char* name, std::uint64_t value) const {
    return SetString(name, NumeralFormatter(value).GetData());
}

template <class Store>
bool VNTSubsectionSettings<Store>::GetBool(const char* name, bool& found) const {
    const std::uint32_t number = GetNumber(name, found);
    if (!found) return false;
    if (number == 1) return true;
    if (number != 0) found = false;
    return false;
}

template <class Store>
bool VNTSubsectionSettings<Store>::SetBool(const char* name, bool value) const {
    return SetNumber(name, value ? 1 : 0);
}

template <class Store>
FileLocation VNTSubsectionSettings<Store>::GetLocation(const char* name, bool& found) const {
    const std::string text = Read(name, found);
    if (!found) return FileLocation();
    return FileLocation(text.c_str());  // up to the first NUL
}

template <class Store>
bool VNTSubsectionSettings<Store>::SetLocation(const char* name, const FileLocation& location) const {
    return SetString(name, ConstData(location.str()));
}

template <class Store>
bool VNTSubsectionSettings<Store>::Flush() const {
    return store_->FlushSection(section_);
}

template <class Store>
bool VNTSubsectionSettings<Store>::FlushSetting(const char* name) const {
    return store_->FlushSetting(section_, NameOf(name));
}

template <class Store>
bool VNTSubsectionSettings<Store>::ClearEffectiveDates() const {
    return store_->ClearEffectiveDates(section_);
}

template class VNTSubsectionSettings<SettingStore<WindowsPlatform::WindowsSettingIterator>>;
