#pragma once
// Wakes the change watches of this process at once when one of its own
// threads writes the store; changes made by other processes are found by the
// watches' polling.

#include <chrono>
#include <cstdint>

// Counts committed changes of this process.
std::uint64_t SettingsChangeGeneration();
// Called after every committed change.
void SignalSettingsChange();
// Waits until the generation differs from seen, the timeout ends or
// WakeSettingsWatchers is called; answers the current generation.
std::uint64_t WaitForSettingsChange(std::uint64_t seen, std::chrono::milliseconds timeout);
// Wakes every waiter (used to cancel a watch).
void WakeSettingsWatchers();
