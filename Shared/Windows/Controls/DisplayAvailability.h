#pragma once
// Whether the tools' windows can be shown at all, asked before a window
// program makes its application object: without a display that object
// aborts the process.

// A platform chosen by QT_QPA_PLATFORM, or an X11 or Wayland display
// (DISPLAY, WAYLAND_DISPLAY), each set and not empty.
bool IsDisplayAvailable();
