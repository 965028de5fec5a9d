#pragma once
// The settings of the download mirror, read afresh at every use. Agent-style
// numbers are read with a range and a default; a malformed value is replaced
// by the default, one out of range by the nearer bound, and written back.
// The folders come from RootServer/RelaySettings/RelaySettings.h.

#include <cstdint>
#include <string>

struct DownloadMirrorSettings {
    static bool UseUrlMoniker();                 // _VNTGather_Comm_UseUrlMoniker, 1
    static bool UseDownloadService();            // _VNTGather_Comm_UseDownloadService, 0
    static bool HasSha1Index();                  // _VNTGather_Download_HasSha1Index, 0
    static bool HasUrlIndex();                   // _VNTGather_Download_HasUrlIndex, 0
    static bool CheckParent();                   // _VNTGather_Download_CheckParentFlag, 1
    static bool CheckInternet();                 // _VNTGather_Download_CheckInternetFlag, 1
    static std::uint32_t CacheLimitMB();         // _VNTGather_Download_CacheLimitMB, 1024
    static std::uint32_t RetryMinutes();         // _VNTGather_Download_RetryMinutes, 1
    static std::uint32_t MaxRetryMinutes();      // _VNTGather_Download_MaxRetryMinutes, 10
    static std::uint32_t RetryLimit();           // _VNTGather_Download_RetryLimit, 432
    static std::uint32_t ChannelThreshold();     // _VNTGather_Download_ChannelThreshold, 500000
    static std::uint32_t LimitBytesPerSecond();  // _VNTGather_Download_LimitBytesPerSecond, 0
    // _VNTGather_Download_ThrottleGroup: "ipaddress" when absent, "" when unreadable.
    static std::string ThrottleGroup();
    static bool DynamicThrottleEnabled();              // _VNTGather_Download_DynamicThrottleEnabled, 0
    static std::uint32_t DynamicThrottleMax();         // ..._DynamicThrottleMaxBytesPerSecond, max
    static std::uint32_t DynamicThrottleMin();         // ..._DynamicThrottleMinBytesPerSecond, 0
    static std::uint32_t DynamicThrottlePercentage();  // ..._DynamicThrottlePercentage, 0..100, 0
    static std::uint32_t InactivityTimeout();          // _VNTGather_Download_InactivityTimeout, 30 s
    static std::uint32_t MaxDownloadJobs();            // _VNTGather_Download_MaxDownloadJobs, max
    // The gather service value "DownloadMirror URL": the parent mirror.
    static std::string DownloadMirrorURL();
    // The gather service values URLMonAuthName and URLMonAuthPhrase.
    static std::string URLMonAuthName();
    static std::string URLMonAuthPhrase();
    // The gather log: the gather service value LogLocation.
    static std::string LogLocation();
    static bool LogVerbose();                 // _VNTGather_Log_VerboseFlag, 0
    static std::uint32_t LogFileSizeLimit();  // _VNTGather_Log_FileSizeLimit, 10 MiB
    // Who may queue download requests with -request besides this machine
    // (_VNTGather_Download_RequestAllowList: addresses and host names
    // separated by blanks, commas or semicolons; empty by default).
    static std::string RequestAllowList();
};
