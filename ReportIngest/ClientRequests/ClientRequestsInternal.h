#pragma once
// The parts of ClientRequests that only its own file and its tests use; not for
// other production code.

#include "ReportIngest/ClientRequests/ClientRequests.h"

// The UpdateSequenceNumbers body: "VNTSequenceUpdate 1.0", a zero byte, the
// count and per computer its ID and report number, all big-endian 32-bit.
std::string BuildSequenceUpdateBody(const ReportNumberMap& map);

// One NotifyClient request (GET "/clientregister?RequestType=NotifyClient&
// Body=..&Argument=..&Argument2=..&ComputerID=.." at the URL's scheme and
// authority). Returns when the server answered 200 with a reply starting
// "Success"; ClientNotificationError otherwise.
void SendClientNotification(std::uint32_t computerID, const std::string& url, const std::string& body,
                            std::uint32_t argument, std::uint32_t argument2);

// Posts the map to "/clientregister?RequestType=UpdateSequenceNumbers" at the
// URL's scheme and authority; a set stop flag cancels the transfer. Throws
// on failure (NonDumpableExceptionPL when no exchange took place, ExceptionPL
// for a status other than 200).
void PostSequenceUpdate(const ReportNumberMap& map, const std::atomic<bool>& stopFlag, const std::string& url);
