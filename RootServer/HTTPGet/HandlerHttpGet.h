#pragma once
// One GET of a download handler's URL, with the handler told everything the
// response brings. Runs on the caller's thread over a blocking socket whose
// send and receive time-outs are the given time-out (0 or less, or beyond 32
// bits of milliseconds: none); the handler's CheckAbort between the steps
// and after every chunk is how a caller stops it.
//
// One Basic challenge from the server and one from the proxy are answered
// with the settings' credentials; the handler sees nothing of a 401 or 407
// response but a closing BeginBody and EndBody. Returns normally on any
// other status (404 included); throws the Http_err_ classes (HttpErrors.h),
// and lets the handler's own exceptions pass after closing the socket.

#include "RootServer/HTTPGet/HttpHandlerBase.h"
#include "Sharewell/Time/Instant.h"
#include "Windows/GetPost/GetPostConnectionSettings.h"

void HandlerHttpGet(HttpHandlerBase& handler, GetPostConnectionSettings& settings, TimeInterval timeout);
