#pragma once
// The parts of ThrowStack that only its own file and its tests use; not for
// other production code.

#include "Platform/Crash/ThrowStack.h"

// The stack recorded on this thread for the most recent throw of an object of
// exactly this class, among the last few throws; false when none is held.
// A throw made while recording was off holds no frames (frameCount 0).
bool FindThrowStack(const std::type_info& type, ThrowStack& stack) noexcept;
