#pragma once
// Crash reports for the program's failures. The program's own entry runs its
// main under ProgramMain; services run their loops under
// RunWithCrashHandling. An exception that escapes is first offered to
// WriteCrashDumpIfEnabled, which writes a readable report (exception class,
// message, stack at the throw) when reports are switched on, and then goes
// on to the ordinary handlers unchanged: nothing here ever handles it.
//
// Reports are switched on by a non-zero DWORD "MINIDUMP_TYPE" under
// HKEY_CURRENT_USER\Software\Vantrel. Exceptions deriving from
// NonDumpableException never produce one, and neither does anything while a
// debugger is attached.

#include <cstdint>
#include <string>
#include <utility>

// The configured report type; 0 (also when missing or unreadable) is off.
std::uint32_t CrashDumpType();

// Called inside a catch handler for the exception being handled: writes a
// report when that is wanted and answers whether one was written. Never
// throws and never ends the handling.
bool WriteCrashDumpIfEnabled() noexcept;

// Runs the body; an exception that escapes it is offered to
// WriteCrashDumpIfEnabled and then travels on.
template <typename Body>
decltype(auto) RunWithCrashHandling(Body&& body) {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        WriteCrashDumpIfEnabled();
        throw;
    }
}

// The program entry: records the stacks of throws when reports are on, then
// runs programMain directly when a debugger is attached, otherwise under
// RunWithCrashHandling. Returns what programMain returns.
int ProgramMain(int argc, char** argv, int (*programMain)(int, char**));
