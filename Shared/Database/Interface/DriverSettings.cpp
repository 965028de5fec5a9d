/*
 * Appends the required settings, adding a semicolon only after text that lacks one.
 */
#include "Database/Interface/DriverSettings.h"

std::string WithRequiredDriverSettings(std::string_view connectionString) {
    std::string text(connectionString);
    if (!text.empty() && text.back() != ';') text += ';';
    text += kRequiredDriverSettings;
    return text;
}
