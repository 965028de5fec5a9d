/*
 * Reads and writes single text values under the web-reports key for helper programs, and reports a
 * failed write on standard error.
 */
#include "WebReports/Base/ProgramSettings/ProgramSettings.h"

#include <iostream>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/Exceptions.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "Windows/Registry/RegistryValues.h"

std::string ReadProgramSetting(const char* name) {
    return ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kWebReportsKeyPath, name, "");
}

void LeaveProgramLastError(std::string_view program, const char* setting, const std::string& text) {
    std::string reason = "the settings key cannot be written";
    try {
        // A write can fail in two ways: a false result keeps the general reason set above, while a
        // DebuggableException replaces it with its own description.
        if (WriteRegistryString(HKEY_LOCAL_MACHINE, kWebReportsKeyPath, setting, text.c_str())) return;
    } catch (const DebuggableException&) {
        reason = DescribeCurrentException();
    }
    std::cerr << program << ": the reason could not be left in " << setting << " (" << reason << ")\n";
}
