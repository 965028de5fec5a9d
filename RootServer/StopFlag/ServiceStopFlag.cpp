/*
 * Holds the stop state in one atomic, so threads can set and poll it without a lock.
 */
#include "RootServer/StopFlag/ServiceStopFlagInternal.h"

#include <atomic>

namespace {

std::atomic<bool> serviceStopping{false};

}  // namespace

bool IsServiceStopping() { return serviceStopping.load(); }

void SetServiceStopping() { serviceStopping.store(true); }

void ClearServiceStoppingForTests() { serviceStopping.store(false); }
