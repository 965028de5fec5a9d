#pragma once
// The process-wide flag that says the process is stopping. Long operations read
// it and return early once it is set.

class ProcessStopFlag {
public:
    static bool IsSet();
    static void Set();
    // Clears the flag (for a process that starts its work again, and for tests).
    static void Clear();
};
