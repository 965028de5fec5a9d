#pragma once
// The process-wide registry of database connections that hold an open
// transaction: connection handle -> whether a nested transaction on it was
// rolled back. It is read and written only while its mutex is held.

#include <map>

#include "Sharewell/Threads/Mutex.h"

class StaticMutexMap {
public:
    using ConnectionHandle = const void*;
    using Entries = std::map<ConnectionHandle, bool>;

    // The one process-wide map, built empty on first use and kept to exit.
    static StaticMutexMap& Instance();

    Mutex& GetMutex() { return mutex_; }
    // The entries; the caller holds GetMutex() while it uses them.
    Entries& GetEntries() { return entries_; }

private:
    StaticMutexMap() = default;

    Mutex mutex_;
    Entries entries_;
};
