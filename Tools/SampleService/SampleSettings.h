#pragma once
// The sample service's settings, read once at start from
// HKEY_LOCAL_MACHINE\Software\Vantrel\SampleService\Settings (scope 1):
//   "Greeting"          text   the text of each heartbeat line
//   "HeartbeatSeconds"  DWORD  seconds between heartbeats (1 to 86400)
//   "StatusLogPath"     text   the status log file; empty: standard error
// The same key holds the values of its debug log: "DebugOut" (file path),
// "EnableLogging" (DWORD switch) and "EnabledLogs" (";"-separated log names,
// "critical" when empty).

#include <cstdint>
#include <string>

inline constexpr const char* kSampleSection = "SampleService";
inline constexpr const char* kSampleSubsection = "Settings";
inline constexpr const char* kSampleSettingsKey = "Software\\Vantrel\\SampleService\\Settings";

struct SampleSettings {
    std::string greeting;
    std::uint32_t heartbeatSeconds = 5;
    std::string statusLogPath;

    static SampleSettings Read();
};
