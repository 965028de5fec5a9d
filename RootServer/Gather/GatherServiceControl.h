#pragma once
// The stop flags of the gather service, process-wide: the service thread
// reads "stop requested" at the top of every turn and before every inbox
// file, downloads ask it through IsGatherStopRequested, and the thread sets
// "stopped" as its last act.

#include <cstdint>

class GatherServiceControl {
public:
    // Sets "stop requested" (and ends running gather transfers).
    static void RequestStop();
    static void MarkStopped();
    static bool IsStopRequested();
    static bool IsStopped();
    // Clears both flags before a new start of the service.
    static void Reset();
    // Sleeps in steps of 200 ms, returning as soon as a stop is requested.
    static void Wait(std::uint32_t milliseconds);
};

// The stop callback handed to the gather's transfers.
bool IsGatherStopRequested();
