#pragma once
// Test helper: waits until another thread has reached a state that can only be
// observed, not signalled. The limit only keeps a broken build from hanging.

#include <chrono>
#include <thread>
