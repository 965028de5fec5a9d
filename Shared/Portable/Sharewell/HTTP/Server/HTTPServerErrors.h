#pragma once
// The failures of the HTTP server.

#include <string>

#include "Sharewell/Base/Exceptions.h"

// Accepting or waiting on sockets failed for want of resources (descriptors,
// buffers, memory) for longer than the connection manager tolerates.
VNT_DECLARE_EXCEPTION(SocketBusyError, DebuggableException);

// The listening socket or the socket layer could not be set up; the text says
// which call failed and why.
class SocketSetupError : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// The server's TLS context could not be built (certificate file, key,
// security level); the text carries the library's reason.
class TLSSetupError : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// Raised by every operation of a plug-in request once its connection has gone.
// A client that leaves is no program fault, so it never produces a crash report.
class HTTPPlugInAbortException : public DebuggableException, public NonDumpableException {};

// Raised when a plug-in's output has not moved for longer than the
// connection's write time-out.
class HTTPPlugInTimeoutException : public DebuggableException, public NonDumpableException {};

// A file to hold a request body could not be made in the body spool's
// folder; the text says where and why.
class BodySpoolError : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};
