#include "RootServer/Settings/ClientSettings.h"

#include <cstring>
#include <string>

#include "RootServer/Settings/ClientSettingsInternal.h"
#include "Sharewell/Base/Numerals.h"

namespace {

using ClientStore = SettingStore<WindowsPlatform::WindowsSettingIterator>;

// The buffer a number is read into, its NUL included.
constexpr std::size_t kNumberBufferSize = 32;

}  // namespace

ClientStore& ClientSettingStore() {
    static WindowsPlatform::WindowsSettingStore store(HKEY_LOCAL_MACHINE, kClientSettingStorePath);
    return store;
}

SubsectionStore& ClientSubsectionSettings() {
    static VNTSubsectionSettings<ClientStore> settings(&ClientSettingStore(), ConstData(kClientSectionName));
    return settings;
}

SubsectionStore& GatherServiceSettings() {
    static WindowsPlatform::WindowsVNTSubsectionStore settings(HKEY_LOCAL_MACHINE, kGatherServiceSettingsPath);
    return settings;
}

SubsectionStore& PropServerSettings() {
    static WindowsPlatform::WindowsVNTSubsectionStore settings(HKEY_LOCAL_MACHINE, kPropServerSettingsPath);
    return settings;
}

bool GetClientSettingText(const char* name, char* buffer, std::size_t size, bool& found) {
    const std::string text = ClientSubsectionSettings().GetString(name, found);
    // One byte more than the text and its NUL need is asked for.
    if (!found || size < 2 || text.size() >= size - 1) return false;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

bool GetClientSettingNumber(const char* name, std::uint32_t& value, std::uint32_t minimum, std::uint32_t maximum,
                            std::uint32_t defaultValue) {
    char buffer[kNumberBufferSize];
    bool found = false;
    const bool fits = GetClientSettingText(name, buffer, sizeof buffer, found);
    if (!found) {
        value = defaultValue;
        return false;
    }

    std::uint32_t result = defaultValue;
    bool corrected = false;
    if (!fits) {
        // Too long to be a number of 32 bits: the default is written back.
        corrected = true;
    } else {
        const char* position = buffer;
        while (*position == ' ') ++position;
        if (*position == '\0') {
            // The empty text, or spaces only.
            value = defaultValue;
            return true;
        }
        std::uint64_t accumulated = 0;
        for (; *position != '\0'; ++position) {
            if (*position < '0' || *position > '9') {
                accumulated = defaultValue;
                corrected = true;
                break;
            }
            accumulated = accumulated * 10 + static_cast<std::uint64_t>(*position - '0');
            if (accumulated > 0xFFFFFFFFULL || accumulated > maximum) {
                accumulated = maximum;
                corrected = true;
                break;
            }
        }
        result = static_cast<std::uint32_t>(accumulated);
        if (result < minimum) {
            result = minimum;
            corrected = true;
        }
    }

    bool succeeded = true;
    if (corrected) succeeded = ClientSubsectionSettings().SetStringUndated(name, NumeralFormatter(result).GetData());
    value = result;
    return succeeded;
}

bool GetClientSettingBool(const char* name, bool& value, bool defaultValue) {
    std::uint32_t number = 0;
    if (GetClientSettingNumber(name, number, 0, 1, defaultValue ? 1 : 0) && number <= 1) {
        value = number == 1;
        return true;
    }
    value = defaultValue;
    return false;
}
