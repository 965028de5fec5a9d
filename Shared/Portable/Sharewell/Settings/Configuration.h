#pragma once
// The program's configuration settings, kept in the settings store
// (Sharewell/SettingsStore). A setting is named by a scope, a section, a
// subsection and a name:
//
//   scope 0: current user  "Software\Vantrel\<section>\<subsection>", value <name>
//   scope 1: local machine "Software\Vantrel\<section>\<subsection>", value <name>
//   scope 2: local machine "Software\Vantrel\DoravavuveVorovu\Settings\Client\_<section>_<subsection>_<name>",
//            value "value" (an agent-style setting; numbers as decimal text)
//   scope 3: as scope 2 with "__" before the section
//
// Texts are strings written without a terminating NUL; 32-bit numbers 32-bit
// number values and 64-bit numbers 8-byte little-endian binary values in
// scopes 0 and 1.
// Reads never fail: a missing or unusable value keeps the compiled default (or
// the value held before a Reread).

#include <cstdint>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/Stringy.h"
#include "Sharewell/SettingsStore/SettingsStore.h"

// A configuration write was refused.
VNT_DECLARE_EXCEPTION(ConfigurationStringWriteError, DebuggableException);
VNT_DECLARE_EXCEPTION(ConfigurationNumberWriteError, DebuggableException);

// Where one setting lives.
struct ConfigurationLocation {
    const SettingsKey* root = nullptr;
    std::string keyPath;
    std::string valueName;
    bool agentStyle = false;  // scopes 2 and 3: numbers are decimal text
};

// The readers and writers beneath the configuration classes.
class ConfigurationImplementation {
public:
    // The location of a setting; false for a scope other than 0 to 3.
    static bool Locate(int scope, const Stringy& section, const Stringy& subsection, const Stringy& name,
                       ConfigurationLocation& location);

    // The text of a string value (one trailing NUL dropped); false, with the
    // text untouched, when there is none.
    static bool ReadString(int scope, const Stringy& section, const Stringy& subsection, const Stringy& name,
                           std::string& text);
    // A 32-bit number value in scopes 0 and 1, a decimal numeral in scopes 2 and 3;
    // false, with the value untouched, when there is none or it is not one.
    static bool ReadNumber(int scope, const Stringy& section, const Stringy& subsection, const Stringy& name,
                           std::uint32_t& value);
    // An 8-byte binary value in scopes 0 and 1, an unsigned decimal numeral in
    // scopes 2 and 3; false, with the value untouched, when there is none.
    static bool ReadNumber64(int scope, const Stringy& section, const Stringy& subsection, const Stringy& name,
                             std::int64_t& value);

    // Creates the key when missing and writes the text as a string (no NUL);
    // false on failure and for a scope above 3.
    static bool WriteString(int scope, const Stringy& section, const Stringy& subsection, const Stringy& name,
                            ConstData text);
    // Scopes 0 and 1: creates the key when missing and writes a 32-bit number.
    // Scope 2: WriteString of the decimal numeral. Any other scope: false.
    static bool WriteNumber(int scope, const Stringy& section, const Stringy& subsection, const Stringy& name,
                            std::uint32_t value);
    // Scopes 0 and 1: creates the key when missing and writes the 8 bytes as
    // a binary value, least significant first. Scope 2: WriteString of the
    // unsigned decimal numeral of the same 64 bits (-1 is written as
    // 18446744073709551615 and reads back as -1). Any other scope (3
    // included): false.
    static bool WriteNumber64(int scope, const Stringy& section, const Stringy& subsection, const Stringy& name,
                              std::int64_t value);
};

// ConfigurationImplementation::WriteString under the names callers use.
bool WriteConfigurationString(int scope, const Stringy& section, const Stringy& subsection, const Stringy& name,
                              ConstData text);
// ConfigurationImplementation::WriteNumber.
bool WriteConfigurationNumber(int scope, const Stringy& section, const Stringy& subsection, const Stringy& name,
                              std::uint32_t value);

// One unsigned 32-bit setting, read when the object is built.
class ConfigurationNumber {
public:
    ConfigurationNumber(int scope, const Stringy& section, const Stringy& subsection, const Stringy& name,
                        std::uint32_t defaultValue);
    virtual ~ConfigurationNumber();

    std::uint32_t GetValue() const { return value_; }
    operator std::uint32_t() const { return value_; }  // NOLINT: reads as the number it holds

    // Reads again; keeps the value held when nothing usable is found.
    void Reread();
    // Writes the value; on success the object holds it, otherwise
    // ConfigurationNumberWriteError and the object keeps its value.
    void Set(std::uint32_t value);
    void Write(std::uint32_t value) { Set(value); }

private:
    int scope_;
    Stringy section_;
    Stringy subsection_;
    Stringy name_;
    std::uint32_t value_;
};

// One signed 64-bit setting, read when the object is built.
class ConfigurationNumber64 {
public:
    ConfigurationNumber64(int scope, const Stringy& section, const Stringy& subsection, const Stringy& name,
                          std::int64_t defaultValue);
    virtual ~ConfigurationNumber64();

    std::int64_t GetValue() const { return value_; }
    operator std::int64_t() const { return value_; }  // NOLINT: reads as the number it holds

    void Reread();
    // Writes the value; ConfigurationNumberWriteError when refused.
    void Write(std::int64_t value);

private:
    int scope_;
    Stringy section_;
    Stringy subsection_;
    Stringy name_;
    std::int64_t value_;
};

// One text setting, read when the object is built. Its value is null when the
// setting yields none and the default is null; callers then use "".
class ConfigurationString {
public:
    ConfigurationString(int scope, const Stringy& section, const Stringy& subsection, const Stringy& name,
                        const char* defaultValue);
    virtual ~ConfigurationString();

    // The text, or null.
    const char* GetValue() const { return hasValue_ ? value_.c_str() : nullptr; }
    // The text, or "" for null.
    const char* GetText() const { return value_.c_str(); }
    bool HasValue() const { return hasValue_; }

    void Reread();
    // Writes the text; on success the object holds it and it is returned,
    // otherwise ConfigurationStringWriteError and the object keeps its value.
    const char* Write(ConstData text);

private:
    int scope_;
    Stringy section_;
    Stringy subsection_;
    Stringy name_;
    std::string value_;
    bool hasValue_;
};
