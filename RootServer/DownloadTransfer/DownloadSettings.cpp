#include "RootServer/DownloadTransfer/DownloadSettings.h"

#include <atomic>
#include <mutex>

namespace {

struct LockedSettings {
    std::mutex mutex;
    std::uint32_t retryLimit = 432;
    std::uint32_t retryMinutes = 1;
    std::uint32_t maxRetryMinutes = 10;
    std::int32_t limitBytesPerSecond = 0;
    std::string throttleGroup;
    DynamicThrottleSettings dynamic;
    TimeInterval inactivityTimeout = TimeInterval::Seconds(300);
    std::string jobDeletionGuard;
};

LockedSettings& Settings() {
    static LockedSettings settings;
    return settings;
}

std::atomic<bool> useUrlMoniker{false};
std::atomic<bool> useDownloadService{false};
std::atomic<std::uint32_t> channelThreshold{500000};

template <typename T>
void Store(T LockedSettings::*field, T value) {
    LockedSettings& settings = Settings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    settings.*field = std::move(value);
}

template <typename T>
T Load(T LockedSettings::*field) {
    LockedSettings& settings = Settings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    return settings.*field;
}

}  // namespace

void SetUseUrlMoniker(bool on) { useUrlMoniker = on; }
bool GetUseUrlMoniker() { return useUrlMoniker; }
void SetUseDownloadService(bool on) { useDownloadService = on; }
bool GetUseDownloadService() { return useDownloadService; }
void SetChannelThreshold(std::uint32_t bytes) { channelThreshold = bytes; }
std::uint32_t GetChannelThreshold() { return channelThreshold; }
void SetRetryLimit(std::uint32_t count) { Store(&LockedSettings::retryLimit, count); }
std::uint32_t GetRetryLimit() { return Load(&LockedSettings::retryLimit); }
void SetRetryMinutes(std::uint32_t minutes) { Store(&LockedSettings::retryMinutes, minutes); }
std::uint32_t GetRetryMinutes() { return Load(&LockedSettings::retryMinutes); }
void SetMaxRetryMinutes(std::uint32_t minutes) { Store(&LockedSettings::maxRetryMinutes, minutes); }
std::uint32_t GetMaxRetryMinutes() { return Load(&LockedSettings::maxRetryMinutes); }
void SetLimitBytesPerSecond(std::int32_t bytesPerSecond) {
    Store(&LockedSettings::limitBytesPerSecond, bytesPerSecond);
}
std::int32_t GetLimitBytesPerSecond() { return Load(&LockedSettings::limitBytesPerSecond); }
void SetThrottleGroup(const std::string& group) { Store(&LockedSettings::throttleGroup, group); }
std::string GetThrottleGroup() { return Load(&LockedSettings::throttleGroup); }
void SetDynamicThrottle(bool enabled, std::int32_t maximum, std::int32_t minimum, std::int32_t percentage) {
    Store(&LockedSettings::dynamic, DynamicThrottleSettings{enabled, maximum, minimum, percentage});
}
DynamicThrottleSettings GetDynamicThrottle() { return Load(&LockedSettings::dynamic); }
void SetInactivityTimeout(std::uint32_t seconds) {
    Store(&LockedSettings::inactivityTimeout, TimeInterval::Seconds(seconds));
}
TimeInterval GetInactivityTimeout() { return Load(&LockedSettings::inactivityTimeout); }
void SetJobDeletionGuard(const std::string& guard) { Store(&LockedSettings::jobDeletionGuard, guard); }
std::string GetJobDeletionGuard() { return Load(&LockedSettings::jobDeletionGuard); }
