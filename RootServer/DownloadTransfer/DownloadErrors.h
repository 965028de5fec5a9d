#pragma once
// The ways a download fails, one class per cause, and the one rule that sorts
// a caught transfer error into a text worth a retry later or a text that fails
// the job for good.
//
// The socket-level classes, the URL and memory classes come with the
// handler-driven GET (RootServer/HTTPGet/HttpErrors.h); the rest are here.
// Marker classes have no members and are caught by class; the transport
// classes derived from DebuggableException describe themselves by their class
// name.

#include <cstdint>
#include <string>

#include "RootServer/HTTPGet/HttpErrors.h"
#include "Sharewell/Base/Exceptions.h"

// Reserved: no transport of this program raises them. They are sorted and
// captured like the others.
class Http_err_SSL1 {};
class Http_err_SSL2 {};
class Http_err_SSL3 {};
class Http_err_PROXY_CONNECT {};
class Http_err_SOCKET_WSOCK {
public:
    std::int32_t code = 0;
};

// The download engine is being shut down (CheckAbort).
class HttpHandlerKilled {};
// The job was cancelled (CheckAbort).
class HttpHandlerCANCEL {};
// Reserved.
class HttpHandlerPAUSE {};
// The finished file's digest differs from the declared hash, or the declared
// hash cannot be checked.
class HttpRestartableHashMismatch {};
// The body did not end properly.
class HttpRestartableBadContent {};
// The status is not 2xx.
class HttpRestartableBadHttpStatus {};
// The total size differs from the declared size.
class HttpRestartableSizeMismatch {};
// The content range is malformed or does not start at the resume offset.
class HttpRestartableBadRangeSpecifier {};

// The steps of the library transfer (UrlFetch): creating the transfer, its
// context, its callbacks, starting it; the library reported an error.
VNT_DECLARE_EXCEPTION(Http_err_CreateURLMoniker, DebuggableException);
VNT_DECLARE_EXCEPTION(Http_err_CreateBindCtx, DebuggableException);
VNT_DECLARE_EXCEPTION(Http_err_RegisterBindStatusCallback, DebuggableException);
VNT_DECLARE_EXCEPTION(Http_err_BindToStorage, DebuggableException);
VNT_DECLARE_EXCEPTION(Http_err_UrlMonError, DebuggableException);
// No data arrived within the inactivity time-out.
VNT_DECLARE_EXCEPTION(DownloadInactivityTimeout, DebuggableException);

// A redirect led where downloads may not go (RootServer/UrlFetch/
// RedirectPolicy.h); the message says where and why. It fails the download
// for good, as any standard exception does: the host answers the same again.
class DownloadRedirectRefused : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// The text the local forwarding service reported for a forwarded transfer:
// worth a retry, or a failure for good.
class HttpRetryError : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};
class HttpFailureError : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// Called inside a catch block: writes the text of the exception in flight
// into exactly one of the two texts and leaves the other as it was.
// HttpHandlerKilled and HttpHandlerCANCEL are thrown on instead. Retries:
// the inactivity time-out, the library error, the socket errors, SSL3, the
// bad status, the size mismatch, PAUSE, HttpRetryError (its message) and any
// exception that is no standard one ("Unexpected communications error").
// Failures: the bad range, bad content, hash mismatch, the library set-up
// steps, authentication, protocol, memory, bad server name, SSL1, SSL2, bad
// URL, proxy connect, HttpFailureError (its message) and any other standard
// exception (its what()).
void ClassifyDownloadException(std::string& retryText, std::string& failureText);
