#pragma once
// The ways a handler-driven transfer fails, one class per cause, thrown by
// value and caught by class. The socket-level classes are plain markers; the
// URL and memory classes are program exceptions that describe themselves by
// their class name.

#include "Sharewell/Base/Exceptions.h"

// The server or proxy refused the credentials.
class Http_err_AuthenticationFailed {};
// The URL does not begin with "http://".
class Http_err_PROTOCOL {};
// The host name could not be resolved.
class Http_err_BAD_SERVERNAME {};
// The socket library could not be started.
class Http_err_SOCKET_START {};
// No socket could be created.
class Http_err_SOCKET_CREATE {};
// The connection failed.
class Http_err_SOCKET_CONNECT {};
// Sending the request failed.
class Http_err_SOCKET_SEND {};
// Receiving failed.
class Http_err_SOCKET_RECEIVE {};
// The connection ended before the announced body was complete.
class Http_err_SHORT_RESPONSE {};

// The URL is empty or unusable.
VNT_DECLARE_EXCEPTION(Http_err_BAD_URL, DebuggableException);
// A buffer could not be allocated.
VNT_DECLARE_EXCEPTION(Http_err_MEMORY, DebuggableException);
