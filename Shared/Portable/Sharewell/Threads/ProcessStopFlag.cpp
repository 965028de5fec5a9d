/*
 * Holds one atomic flag, so threads can set, clear and read it without a lock.
 */
#include "Sharewell/Threads/ProcessStopFlag.h"

#include <atomic>

namespace {
std::atomic<bool> stopping{false};
}

bool ProcessStopFlag::IsSet() { return stopping.load(); }

void ProcessStopFlag::Set() { stopping.store(true); }

void ProcessStopFlag::Clear() { stopping.store(false); }
