/*
 * Turns a scope and three name parts into a place in the settings store, and moves strings and
 * numbers to and from it. Locate makes that place and also settles the encoding: scopes 0 and 1
 * hold numbers as little-endian bytes, while scopes 2 and 3 hold decimal text, so their numbers go
 * through ReadString and WriteString. Reads use the value cache; writes create or open the key
 * itself. Refusals by the store come back as false, and a read assigns the caller's value only
 * once it has a usable one.
 */
#include "Sharewell/Settings/Configuration.h"

#include <memory>

#include "Sharewell/Base/CaughtException.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/SettingsStore/SettingsValueCache.h"

namespace {

// Write errors keep their class when carried to another thread.
const ExceptionCatcherRegistration<ConfigurationStringWriteError> stringWriteCatcher;
const ExceptionCatcherRegistration<ConfigurationNumberWriteError> numberWriteCatcher;

constexpr const char* kSettingsRoot = "Software\\Vantrel\\";
constexpr const char* kAgentSettings = "Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client\\";

// Reads a setting's value as stored; false when the key or value is missing.
// Settings are read on every request: through the store's value cache.
bool ReadValue(const ConfigurationLocation& location, SettingsValue& value) {
    // A location that Locate has not filled has a null root.
    if (!location.root) return false;
    return QueryCachedSettingsValue(*location.root, location.keyPath, location.valueName, value) ==
           SettingsResult::Success;
}

// Creates the setting's key when missing and sets one value.
bool WriteValue(const ConfigurationLocation& location, std::uint32_t type, ConstData data) {
    if (!location.root) return false;
    std::unique_ptr<SettingsKey> key;
    // Asks for no more access than the one write needs; the unique_ptr releases the key on either
    // return.
    if (location.root->Create(location.keyPath, SettingsAccess::SetValue, key) != SettingsResult::Success) return false;
    return key->SetValue(location.valueName, type, data) == SettingsResult::Success;
}

// Shifting, rather than copying memory, keeps the stored order the same on any machine. The value
// 258 with a count of 4 gives the bytes 02 01 00 00; bits beyond the count are dropped.
std::string LittleEndianBytes(std::uint64_t value, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i, value >>= 8) bytes += static_cast<char>(value & 0xFF);
    return bytes;
}

std::uint64_t FromLittleEndian(const std::string& bytes) {
    std::uint64_t value = 0;
    // Starts with the last byte, the most significant one: 02 01 00 00 builds up as 0, 0, 1 and
    // then 258. Without the cast to unsigned char, a byte such as 0xFF could be sign-extended over
    // the bits already gathered. The index is tested before it is decremented, so an empty string
    // gives 0.
    for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

}  // namespace

// Only builds names and does not touch the store, so true does not mean that the setting exists.
// For section A, subsection B and name C, scope 0 gives the key "Software\Vantrel\A\B" with value
// "C"; scope 3 gives a key ending in "\Client\__A_B_C" with value "value". In scopes 2 and 3 each
// setting thus has a key to itself. An unknown scope leaves the location as it was.
bool ConfigurationImplementation::Locate(int scope, const Stringy& section, const Stringy& subsection,
                                         const Stringy& name, ConfigurationLocation& location) {
    switch (scope) {
        case 0:
        case 1:
            location.root = scope == 0 ? &SettingsKey::currentUser : &SettingsKey::localMachine;
            location.keyPath = std::string(kSettingsRoot) + section.ToString() + "\\" + subsection.ToString();
            location.valueName = name.ToString();
            location.agentStyle = false;
            return true;
        case 2:
        case 3:
            location.root = &SettingsKey::localMachine;
            location.keyPath = std::string(kAgentSettings) + (scope == 3 ? "__" : "_") + section.ToString() + "_" +
                               subsection.ToString() + "_" + name.ToString();
            location.valueName = "value";
            location.agentStyle = true;
            return true;
        default: return false;
    }
}

bool ConfigurationImplementation::ReadString(int scope, const Stringy& section, const Stringy& subsection,
                                             const Stringy& name, std::string& text) {
    ConfigurationLocation location;
    SettingsValue value;
    // The order matters: the read needs the location filled in, and the type means something only
    // after a successful read.
    if (!Locate(scope, section, subsection, name, location) || !ReadValue(location, value) ||
        value.type != SettingsType::String)
        return false;
    // The empty check must come first, since back() on an empty string is undefined. An empty
    // stored text is still a success.
    if (!value.data.empty() && value.data.back() == '\0') value.data.pop_back();
    text = std::move(value.data);
    return true;
}

bool ConfigurationImplementation::ReadNumber(int scope, const Stringy& section, const Stringy& subsection,
                                             const Stringy& name, std::uint32_t& value) {
    ConfigurationLocation location;
    // Needed here to learn the encoding; for agent-style settings ReadString locates the same
    // place again.
    if (!Locate(scope, section, subsection, name, location)) return false;
    if (location.agentStyle) {
        std::string text;
        if (!ReadString(scope, section, subsection, name, text)) return false;
        try {
            // The assignment happens only if parsing returns, so text that is no numeral or is too
            // large leaves the caller's value alone. Both exceptions lead to the false below.
            value = ParseUInt32Numeral(ConstData(text));
            return true;
        } catch (const NotANumeral&) {
        } catch (const NumeralTooLarge&) {}
        return false;
    }
    SettingsValue stored;
    // Another type or width counts as no value, with no attempt to convert it; a numeral stored as
    // a string in scope 0 is not read.
    if (!ReadValue(location, stored) || stored.type != SettingsType::Number || stored.data.size() != 4) return false;
    value = static_cast<std::uint32_t>(FromLittleEndian(stored.data));
    return true;
}

bool ConfigurationImplementation::ReadNumber64(int scope, const Stringy& section, const Stringy& subsection,
                                               const Stringy& name, std::int64_t& value) {
    ConfigurationLocation location;
    if (!Locate(scope, section, subsection, name, location)) return false;
    if (location.agentStyle) {
        std::string text;
        if (!ReadString(scope, section, subsection, name, text)) return false;
        try {
            // Parsed as unsigned and then taken as signed, so 18446744073709551614 reads as -2.
            value = static_cast<std::int64_t>(ParseUInt64Numeral(ConstData(text)));
            return true;
        } catch (const NotANumeral&) {
        } catch (const NumeralTooLarge&) {}
        return false;
    }
    // Only an 8-byte binary value counts.
    SettingsValue stored;
    if (!ReadValue(location, stored) || stored.type != SettingsType::Binary || stored.data.size() != 8) return false;
    // Keeps all 64 bits: eight bytes of 0xFF read as -1.
    value = static_cast<std::int64_t>(FromLittleEndian(stored.data));
    return true;
}

bool ConfigurationImplementation::WriteString(int scope, const Stringy& section, const Stringy& subsection,
                                              const Stringy& name, ConstData text) {
    ConfigurationLocation location;
    // An unknown scope stops at Locate, before a key could be created.
    return Locate(scope, section, subsection, name, location) && WriteValue(location, SettingsType::String, text);
}

bool ConfigurationImplementation::WriteNumber(int scope, const Stringy& section, const Stringy& subsection,
                                              const Stringy& name, std::uint32_t value) {
    if (scope == 2) return WriteString(scope, section, subsection, name, ConstData(std::to_string(value)));
    ConfigurationLocation location;
    // Locate would accept scope 3, so the explicit test is what refuses it. Without it, a binary
    // number would be written where ReadNumber expects decimal text.
    if ((scope != 0 && scope != 1) || !Locate(scope, section, subsection, name, location)) return false;
    // The temporary string lives until the whole statement ends, so the range over it stays valid
    // during the write.
    return WriteValue(location, SettingsType::Number, ConstData(LittleEndianBytes(value, 4)));
}

bool ConfigurationImplementation::WriteNumber64(int scope, const Stringy& section, const Stringy& subsection,
                                                const Stringy& name, std::int64_t value) {
    // The unsigned form of the same 64 bits: it is the form ReadNumber64 and
    // the agent read back, so a negative value survives the round trip.
    if (scope == 2)
        return WriteString(scope, section, subsection, name,
                           ConstData(FormatUnsigned64Decimal(static_cast<std::uint64_t>(value))));
    ConfigurationLocation location;
    // Scope 3 is refused here too, although ReadNumber64 can read it.
    if ((scope != 0 && scope != 1) || !Locate(scope, section, subsection, name, location)) return false;
    // Going through the unsigned type keeps the bit pattern: -2 is stored as FE followed by seven
    // bytes of FF.
    return WriteValue(location, SettingsType::Binary,
                      ConstData(LittleEndianBytes(static_cast<std::uint64_t>(value), 8)));
}

bool WriteConfigurationString(int scope, const Stringy& section, const Stringy& subsection, const Stringy& name,
                              ConstData text) {
    return ConfigurationImplementation::WriteString(scope, section, subsection, name, text);
}

bool WriteConfigurationNumber(int scope, const Stringy& section, const Stringy& subsection, const Stringy& name,
                              std::uint32_t value) {
    return ConfigurationImplementation::WriteNumber(scope, section, subsection, name, value);
}
