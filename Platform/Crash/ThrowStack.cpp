#include "Platform/Crash/ThrowStack.h"
#include "Platform/Crash/ThrowStackInternal.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

std::atomic<bool> g_recording{false};

// A few records per thread, so that exceptions thrown and caught while an
// earlier one unwinds (in destructors, in handlers) do not hide it.
constexpr unsigned kRecordsPerThread = 4;
thread_local ThrowStack t_records[kRecordsPerThread];
thread_local unsigned t_nextRecord = 0;

using ThrowFunction = void (*)(void*, std::type_info*, void (*)(void*));

ThrowFunction RuntimeThrow() noexcept {
    static std::atomic<ThrowFunction> cached{nullptr};
    ThrowFunction function = cached.load(std::memory_order_acquire);
    if (!function) {
        function = reinterpret_cast<ThrowFunction>(::dlsym(RTLD_NEXT, "__cxa_throw"));
        if (!function) std::abort();  // no C++ runtime behind us: nothing sensible is left
        cached.store(function, std::memory_order_release);
    }
    return function;
}

// Every throw takes a record, so that a stack from an earlier throw of the
// same class is never mistaken for this one; frames are taken only while
// recording is enabled.
[[gnu::noinline]] void Record(std::type_info* type, bool withFrames, void* thrower) noexcept {
    ThrowStack& record = t_records[t_nextRecord % kRecordsPerThread];
    ++t_nextRecord;
    record.type = type;
    record.frameCount = 0;
    if (!withFrames) return;
    // The backtrace starts inside this machinery (and, in instrumented
    // builds, inside whatever wraps backtrace itself); the stack that matters
    // starts at the return address into the throwing function.
    constexpr int kSpare = 8;
    void* frames[ThrowStack::kMaximumFrames + kSpare];
    int count = ::backtrace(frames, static_cast<int>(ThrowStack::kMaximumFrames) + kSpare);
    int first = 0;
    for (int i = 0; i < count && i < kSpare; ++i) {
        if (frames[i] == thrower) {
            first = i;
            break;
        }
    }
    size_t kept = std::min(static_cast<size_t>(count - first), ThrowStack::kMaximumFrames);
    std::memcpy(record.frames, frames + first, kept * sizeof(void*));
    record.frameCount = kept;
}

std::string Demangle(const std::string& mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && text ? std::string(text.get()) : mangled;
}

// "function +0xoffset in module [address]". Each frame is a return address,
// which for a call that never returns (a throw) may already point into the
// next function; the symbol is therefore looked up one byte earlier.
std::string DescribeFrame(void* frame) {
    char address[32];
    std::snprintf(address, sizeof(address), "[%p]", frame);
    const uintptr_t value = reinterpret_cast<uintptr_t>(frame);
    Dl_info info{};
    if (value == 0 || ::dladdr(reinterpret_cast<void*>(value - 1), &info) == 0 || !info.dli_fname)
        return std::string("?? ") + address;
    char offset[32];
    if (info.dli_sname && info.dli_saddr) {
        std::snprintf(offset, sizeof(offset), " +0x%zx",
                      static_cast<size_t>(value - reinterpret_cast<uintptr_t>(info.dli_saddr)));
        return Demangle(info.dli_sname) + offset + " in " + info.dli_fname + " " + address;
    }
    // No exported name: the offset into the module, for addr2line.
    std::snprintf(offset, sizeof(offset), "+0x%zx",
                  static_cast<size_t>(value - reinterpret_cast<uintptr_t>(info.dli_fbase)));
    return std::string("?? in ") + info.dli_fname + offset + " " + address;
}

}  // namespace

void EnableThrowStackRecording(bool enabled) noexcept {
    if (enabled) {
        // The first backtrace loads the unwinder; do it now rather than
        // inside a throw that may be reporting a lack of memory.
        void* frame[1];
        ::backtrace(frame, 1);
        RuntimeThrow();
    }
    g_recording.store(enabled, std::memory_order_release);
}

bool FindThrowStack(const std::type_info& type, ThrowStack& stack) noexcept {
    for (unsigned back = 1; back <= kRecordsPerThread && back <= t_nextRecord; ++back) {
        const ThrowStack& record = t_records[(t_nextRecord - back) % kRecordsPerThread];
        if (record.type && *record.type == type) {
            stack = record;
            return true;
        }
    }
    return false;
}

bool FindThrowStackOfCurrentException(ThrowStack& stack) noexcept {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type && FindThrowStack(*type, stack);
}

std::vector<std::string> DescribeStackFrames(const ThrowStack& stack) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < stack.frameCount; ++i)
        lines.push_back("#" + std::to_string(i) + " " + DescribeFrame(stack.frames[i]));
    return lines;
}

// The program's own entry to the C++ runtime's throw. Linked into every
// program that uses this library, ahead of the runtime's definition.
namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
    Record(type, g_recording.load(std::memory_order_relaxed), __builtin_return_address(0));
    RuntimeThrow()(object, type, destroy);
    __builtin_unreachable();
}
}  // namespace __cxxabiv1
