#pragma once
// The web-reports settings of the server's helper programs (the PDF maker,
// the mail program). A program leaves the reason of a failure in a setting of
// its own, where the server reads it once the program has exited.

#include <string>
#include <string_view>

// The text of a web-reports setting; empty when it is missing.
std::string ReadProgramSetting(const char* name);

// Writes the text into the setting; when that fails, says so on standard
// error, the program's name first.
void LeaveProgramLastError(std::string_view program, const char* setting, const std::string& text);
