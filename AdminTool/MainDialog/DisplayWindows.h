#pragma once
// Test support: the top-level windows of the X display the test runs under
// (DISPLAY), found by title and closed as a window manager's close button
// would. Kept apart from the tests: the X headers define names that other
// headers use.

#include <chrono>
#include <set>
#include <string>

namespace display_test {}  // namespace display_test
