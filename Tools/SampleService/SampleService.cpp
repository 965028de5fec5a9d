/*
 * Logs a heartbeat after each interval until Stop, called while Run is waiting, wakes it through
 * the event.
 */
#include "Tools/SampleService/SampleService.h"

#include "Sharewell/Log/LogStream.h"

#include <string>
#include <utility>

SampleService::SampleService(SampleSettings settings) : settings_(std::move(settings)) {
    if (!settings_.statusLogPath.empty()) status_.SetLogFilePath(settings_.statusLogPath);
}

void SampleService::Run() {
    LogStream("critical") << "Sample service starting: heartbeat every " << settings_.heartbeatSeconds << " s";
    status_.LogMessage("Started; heartbeat every " + std::to_string(settings_.heartbeatSeconds) + " s");
    while (!stopRequested_.load()) {
        // Waiting on the event instead of sleeping lets Stop end a long interval at once. The
        // first heartbeat comes after one full interval.
        if (stopEvent_.WaitMilliseconds(settings_.heartbeatSeconds * 1000)) break;
        const std::uint64_t count = ++heartbeats_;
        status_.LogMessage("Heartbeat " + std::to_string(count) + ": " + settings_.greeting);
        LogStream("debug") << "heartbeat " << count;
    }
    status_.LogMessage("Stopped after " + std::to_string(heartbeats_.load()) + " heartbeats");
    LogStream("critical") << "Sample service stopped";
}

void SampleService::Stop() {
    // Set before the event, so a Stop that precedes Run is seen by the loop's first check.
    stopRequested_ = true;
    stopEvent_.Set();
    status_.RequestAbort();
}
