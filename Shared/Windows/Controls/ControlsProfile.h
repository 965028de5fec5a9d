#pragma once
// The settings the controls read from their program's profile. A program
// that keeps a profile (the administration tool) installs a reader at start;
// without one every setting has its default, as for a program without an
// application object.

#include <functional>
#include <string>

using ControlsProfileIntReader =
    std::function<int(const std::string& section, const std::string& entry, int defaultValue)>;

int GetControlsProfileInt(const std::string& section, const std::string& entry, int defaultValue);
