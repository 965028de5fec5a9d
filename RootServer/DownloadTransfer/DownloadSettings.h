#pragma once
// The download engine's process-wide values. The gather service sets them
// from its settings at start and before each download request; until then
// they hold the initial values below. Every value is read and written on its
// own (the job threads read them one at a time while the service may write).
//
//   useUrlMoniker        false     transfer through the library transport
//   useDownloadService   false     transfer through the local forwarding service
//   channelThreshold     500000    bytes below which a one-file request is small
//   retryLimit           432       retries before a job fails for good
//   retryMinutes         1         first retry delay
//   maxRetryMinutes      10        largest retry delay
//   limitBytesPerSecond  0         x-vnt-download-bytespersecond (0: none sent)
//   throttleGroup        ""        x-vnt-download-throttlegroup
//   dynamic throttle     off, 0, 0, 0
//   inactivityTimeout    300 s     handed to the transport (microseconds)
//   jobDeletionGuard     ""        text a cancelled job's folder path must hold

#include <cstdint>
#include <string>

#include "Sharewell/Time/Instant.h"

struct DynamicThrottleSettings {
    bool enabled = false;
    std::int32_t maximum = 0;
    std::int32_t minimum = 0;
    std::int32_t percentage = 0;
};

void SetUseUrlMoniker(bool on);
bool GetUseUrlMoniker();
void SetUseDownloadService(bool on);
bool GetUseDownloadService();
void SetChannelThreshold(std::uint32_t bytes);
std::uint32_t GetChannelThreshold();
void SetRetryLimit(std::uint32_t count);
std::uint32_t GetRetryLimit();
void SetRetryMinutes(std::uint32_t minutes);
std::uint32_t GetRetryMinutes();
void SetMaxRetryMinutes(std::uint32_t minutes);
std::uint32_t GetMaxRetryMinutes();
void SetLimitBytesPerSecond(std::int32_t bytesPerSecond);
std::int32_t GetLimitBytesPerSecond();
void SetThrottleGroup(const std::string& group);
std::string GetThrottleGroup();
void SetDynamicThrottle(bool enabled, std::int32_t maximum, std::int32_t minimum, std::int32_t percentage);
DynamicThrottleSettings GetDynamicThrottle();
// Set in whole seconds, kept and read as microseconds.
void SetInactivityTimeout(std::uint32_t seconds);
TimeInterval GetInactivityTimeout();
void SetJobDeletionGuard(const std::string& guard);
std::string GetJobDeletionGuard();
