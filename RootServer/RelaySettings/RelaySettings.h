#pragma once
// The settings the relay reads afresh at each use. The Windows defaults lay
// below "C:\Program Files\Vantrel Viravoziri\VNT Server"; here they lie below
// the installation root.

#include <cstdint>
#include <string>

// HKLM\Software\Vantrel\Veroridira Dezovu\GatherService, DownloadContentLocation
std::string GetDownloadContentLocation();
// The same key, InboxLocation: the gather service's inbox.
std::string GetInboxLocation();
// The same key, CachePath: the URL path of the SHA-1 store under the server root.
std::string GetDownloadCachePath();
// _VNTRelay_Log_Verbose: non-zero logs the refusals of download paths.
std::uint32_t GetRelayLogVerbose();
// _VNTGather_Download_CacheLimitMB: the download cache's size limit in MiB.
std::uint32_t GetDownloadCacheLimitMB();
// _VNTRelay_Download_InboxRequestLimit: the most files the inbox may hold
// before a missing download adds no further request.
std::uint32_t GetInboxRequestLimit();
