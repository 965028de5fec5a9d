#pragma once
// The parts of DisplayWindows that only its own file and its tests use; not for
// other production code.

#include "AdminTool/MainDialog/DisplayWindows.h"

namespace display_test {

// Waits up to the limit for a window of the title; true when one came, and
// it was asked to close. Every title seen goes into `seen`. False at once
// without a display.
bool CloseWindowWhenShown(const std::string& title, std::chrono::seconds limit, std::set<std::string>& seen);

// A picture of the whole screen as a PNG file; false without a display.
bool SaveScreen(const std::string& path);

}  // namespace display_test
