#pragma once
// The root server's clock as the administration tool reads it: a version
// request to the client register at "/clientregister?RequestType=Version" on
// the server URL's scheme and authority, whose answer's "Date" header gives
// the time. Changes of operators' rights are stamped with it, so that every
// console agrees on their order whatever its own clock says.

#include <string>

#include "Sharewell/Time/ZonedTime.h"

// The server's time at offset 0, over a direct connection (no proxy, no
// credentials) with the GetPost client's time-out. ClientNotificationError
//   "Client Notification Request failed: unable to initiate GET operation (%i)" or
//   "Client Notification Request failed: server returned HTTP status code %i.";
// the time parser's exception when the answer has no readable "Date" header.
ZonedTime GetServerTime(const std::string& serverURL);
