#pragma once
// Service states as the service host reports them, with the Win32 numbering
// that the services pass to CNTService::ReportStatus, and their translation
// into daemon-manager notifications.

#include <cstdint>
#include <string>

inline constexpr std::uint32_t SERVICE_STOPPED = 1;
inline constexpr std::uint32_t SERVICE_START_PENDING = 2;
inline constexpr std::uint32_t SERVICE_STOP_PENDING = 3;
inline constexpr std::uint32_t SERVICE_RUNNING = 4;
inline constexpr std::uint32_t SERVICE_CONTINUE_PENDING = 5;
inline constexpr std::uint32_t SERVICE_PAUSE_PENDING = 6;
inline constexpr std::uint32_t SERVICE_PAUSED = 7;

// The wait hints the host and the services use.
inline constexpr std::uint32_t kStartWaitHintMilliseconds = 3000;
inline constexpr std::uint32_t kStopWaitHintMilliseconds = 30000;

// The notification for a state: RUNNING becomes READY=1; the pending states
// carry their wait hint as EXTEND_TIMEOUT_USEC (the daemon manager only ever
// lengthens its time-out with it); STOP_PENDING and STOPPED add STOPPING=1.
// Every message ends with a STATUS= line naming the state.
std::string ServiceStatusNotification(std::uint32_t state, std::uint32_t waitHintMilliseconds);
