#pragma once
// The stack of each thrown exception, recorded at the throw itself. Crash
// reports are written after the stack has unwound to a handler, so the
// frames that matter are taken while the exception is being raised: the
// program's `__cxa_throw` is interposed here and records a backtrace before
// handing over to the C++ runtime. Recording costs a backtrace per throw, so
// it only happens while enabled.

#include <cstddef>
#include <string>
#include <typeinfo>
#include <vector>

struct ThrowStack {
    static constexpr size_t kMaximumFrames = 64;
    const std::type_info* type = nullptr;  // the thrown object's class
    size_t frameCount = 0;
    void* frames[kMaximumFrames] = {};  // innermost first: the throwing function is frames[0]
};

// Switches recording on or off for the whole process.
void EnableThrowStackRecording(bool enabled) noexcept;

// The same for the exception being handled; false outside a handler.
bool FindThrowStackOfCurrentException(ThrowStack& stack) noexcept;

// One readable line per frame: the demangled function name with its offset,
// the module and the address.
std::vector<std::string> DescribeStackFrames(const ThrowStack& stack);
