#pragma once
// Test support: the top-level windows of the X display the test runs under
// (DISPLAY), found by title and closed as a window manager's close button
// would. Kept apart from the tests: the X headers define names that other
// headers use.

#include <chrono>
#include <set>
#include <string>

namespace display_test {

// Waits up to the limit for a window of the title; true when one came, and
// it was asked to close. Every title seen goes into `seen`. False at once
// without a display.
bool CloseWindowWhenShown(const std::string& title, std::chrono::seconds limit, std::set<std::string>& seen);

// A picture of the whole screen as a PNG file; false without a display.
bool SaveScreen(const std::string& path);

}  // namespace display_test
