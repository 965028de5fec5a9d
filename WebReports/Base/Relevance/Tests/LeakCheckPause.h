#pragma once
// Test setup for loading libraries that the test later unloads, when built
// with the address sanitizer.
//
// Some statically linked parts of a library keep process-lifetime objects on
// purpose (the registry of exception catchers of the error module, made at
// load by a static initialiser and never freed). Once the test unloads the
// library, the pointer to such an object is gone with the library's data and
// the leak checker would report the object. While a pause is in scope, the
// allocations of the calling thread (the loader runs the static initialisers
// on it) are not counted as leaks; everything allocated later, by
// evaluations and by the libraries' code, is still checked.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

class LeakCheckPause {
public:
#if defined(__SANITIZE_ADDRESS__)
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
#else
    LeakCheckPause() = default;
#endif
    LeakCheckPause(const LeakCheckPause&) = delete;
    LeakCheckPause& operator=(const LeakCheckPause&) = delete;
};

// Runs load() with the leak check paused; gives its result.
template <typename Load>
auto WithLeakCheckPaused(Load&& load) {
    [[maybe_unused]] const LeakCheckPause pause;
    return load();
}
