/*
 * Gives each setting an object that caches its value. A constructor stores the default and then
 * calls Reread, which hands the cached value to ConfigurationImplementation to be replaced if a
 * usable one is found. Writing goes to the store first and changes the cache after success, so an
 * object whose write threw still holds its former value.
 */
#include "Sharewell/Settings/Configuration.h"

ConfigurationNumber::ConfigurationNumber(int scope, const Stringy& section, const Stringy& subsection,
                                         const Stringy& name, std::uint32_t defaultValue)
    : scope_(scope), section_(section), subsection_(subsection), name_(name), value_(defaultValue) {
    Reread();
}

ConfigurationNumber::~ConfigurationNumber() = default;

void ConfigurationNumber::Reread() {
    ConfigurationImplementation::ReadNumber(scope_, section_, subsection_, name_, value_);
}

void ConfigurationNumber::Set(std::uint32_t value) {
    if (!ConfigurationImplementation::WriteNumber(scope_, section_, subsection_, name_, value))
        throw ConfigurationNumberWriteError();
    value_ = value;
}

ConfigurationNumber64::ConfigurationNumber64(int scope, const Stringy& section, const Stringy& subsection,
                                             const Stringy& name, std::int64_t defaultValue)
    : scope_(scope), section_(section), subsection_(subsection), name_(name), value_(defaultValue) {
    Reread();
}

ConfigurationNumber64::~ConfigurationNumber64() = default;

void ConfigurationNumber64::Reread() {
    ConfigurationImplementation::ReadNumber64(scope_, section_, subsection_, name_, value_);
}

void ConfigurationNumber64::Write(std::int64_t value) {
    if (!ConfigurationImplementation::WriteNumber64(scope_, section_, subsection_, name_, value))
        throw ConfigurationNumberWriteError();
    value_ = value;
}

// A std::string cannot be built from a null pointer, so a null default is kept as "" with
// hasValue_ false.
ConfigurationString::ConfigurationString(int scope, const Stringy& section, const Stringy& subsection,
                                         const Stringy& name, const char* defaultValue)
    : scope_(scope),
      section_(section),
      subsection_(subsection),
      name_(name),
      value_(defaultValue ? defaultValue : ""),
      hasValue_(defaultValue != nullptr) {
    Reread();
}

ConfigurationString::~ConfigurationString() = default;

void ConfigurationString::Reread() {
    // hasValue_ is not cleared on failure: a default or an earlier value stays in force when the
    // setting is gone.
    if (ConfigurationImplementation::ReadString(scope_, section_, subsection_, name_, value_)) hasValue_ = true;
}

const char* ConfigurationString::Write(ConstData text) {
    if (!ConfigurationImplementation::WriteString(scope_, section_, subsection_, name_, text))
        throw ConfigurationStringWriteError();
    value_ = text.ToString();
    hasValue_ = true;
    // The pointer leads into value_, so a later Write or Reread of this object can invalidate it.
    return value_.c_str();
}
