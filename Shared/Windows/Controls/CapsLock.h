#pragma once
// Whether Caps Lock is on, where the window system tells (X11); false on a
// display that does not (the offscreen one of the tests).

bool IsCapsLockOn();
