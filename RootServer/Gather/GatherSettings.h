#pragma once
// The settings of the gather service and of site gathering, read afresh at
// every use (one process-wide lock serialises the reads). The gather log is
// RootServer/MirrorRequest/GatherLog.h.
//
// Agent-style settings ("_VNTGather_<subsection>_<name>" in the client
// settings): a missing, empty or blank number gives its default; a number
// that is not one (or is 32 characters or longer) is replaced by the default
// and written back; one outside its range by the nearer bound. Texts longer
// than 1,022 characters read as empty.
//
// Values of "Software\Vantrel\Veroridira Dezovu\GatherService" (HKLM): the
// folders and the base URL of the site directories. Their defaults lie below
// the installation root where the Windows build had "C:\Program Files\...":
//
//   InboxLocation            <root>/Mirror Server/Inbox
//   ContentLocation          <root>/wwwrootvnt/vnmirror/vnsites
//   RevocationLocation       <root>/Mirror Server/RevocationList/RevocationList.pem
//   DownloadContentLocation  <root>/wwwrootvnt/vnmirror/downloads
//   LogLocation              <root>/Mirror Server/VNTGather.log
//   HttpContentLocation      http://127.0.0.1:52311/vnmirror/vnsites

#include <cstdint>
#include <string>

#include "RootServer/MirrorRequest/GatherLog.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Time/Instant.h"

inline constexpr std::uint32_t kGatherSettingMaximum = 4294967295u;

// An agent-style number "_VNTGather_" + name (e.g. "Download_NumVersionsToServe").
std::uint32_t ReadGatherNumber(const char* name, std::uint32_t minimum, std::uint32_t maximum,
                               std::uint32_t defaultValue);
// An agent-style flag: any non-zero number of the range is true.
bool ReadGatherFlag(const char* name, std::uint32_t maximum, bool defaultValue);
// An agent-style text; found tells whether the setting exists.
std::string ReadGatherText(const char* name, bool& found);
std::string ReadGatherText(const char* name);

// The settings by name. The ones the download mirror reads too are
// DownloadMirrorSettings' of RootServer/MirrorRequest: the connectivity
// checks' CheckParentFlag, CheckInternetFlag and "DownloadMirror URL", the
// download cache's CacheLimitMB, the transfer settings and the log's.
bool GetGatherFailedAsError();        // Log_GatherFailedAsError, 1
std::string GetParentRelayURL();      // Comm_ParentRelayURL, ""
std::uint32_t GetDiffCacheLimitMB();  // Download_DiffCacheLimitMB, 4
// Download_ListingLimitMB, 64 (1 to 2,047): the largest signed listing taken
// from upstream; a larger one is refused while it arrives.
std::uint32_t GetListingLimitMB();
// Download_GatherTimeLimitSeconds, 3,600 (1 to 604,800): how long the
// transfers of one gather may take together, from the gather's start; the
// inactivity time-out bounds each wait for data only.
std::uint32_t GetGatherTimeLimitSeconds();
std::uint32_t GetNumVersionsToServe();  // Download_NumVersionsToServe, 7
std::string GetIndexerTriggerPath();    // Indexer_TriggerPath, ""
std::uint32_t GetIndexerWaitTime();     // Indexer_WaitTime, 32

// Scope-2 numbers of section VNTGather without range or write-back, as
// intervals of so many minutes.
TimeInterval GetConnectivitySuccessInterval();  // ConnectivityTest SuccessInterval, 10
TimeInterval GetConnectivityFailureInterval();  // ConnectivityTest FailureInterval, 1
TimeInterval GetPreGatherThreshold();           // Mirror PreGatherThresholdMinutes, 1,440

// The GatherService key.
FileLocation GetGatherInboxLocation();
FileLocation GetContentLocation();
FileLocation GetRevocationLocation();
FileLocation GetGatherDownloadContentLocation();
std::string GetHttpContentLocation();
// Writes ConnectivityTestResult (a number); false when refused.
bool WriteConnectivityTestResult(std::uint32_t result);

// Agent-style settings that site gathering reads beside its own.
// _VNTRelay_GatherMirror_UpstreamCheckPeriodMinutes (360) as an interval.
TimeInterval GetUpstreamCheckPeriod();
// _VNTRelay_GatherMirror_ResolveVersionConflicts (1).
std::uint32_t GetResolveVersionConflicts();
// _VNTRelay_GatherMirror_ClientActionSiteFolder, below the installation
// root by default ("VNT Client/__VNTData/actionsite").
FileLocation GetClientActionSiteFolder();
// "Veroridira Dezovu\SiteLoader" DataDirectoryPath ("SiteLoaderData").
FileLocation GetSiteLoaderDataDirectory();
// "Veroridira Dezovu\PropServer" ConfigDirectoryPath ("PropServerData/Config").
FileLocation GetPropServerConfigDirectory();
