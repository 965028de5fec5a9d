#pragma once
// The frame every root-server plug-in request runs in, on a detached thread
// of its own: a ClientWriter over the request, a log functor when the plug-in
// has a log prefix, the handler inside a try, an escaping exception turned
// into a plain-text reply, and Finish in every case.

#include <functional>

#include "Sharewell/HTTP/Server/HTTPPlugIn.h"

class ClientWriter;
class HTTPPlugInInterface;
class PlugInLogFunctor;

// How a plug-in answers an exception that escapes its handler.
enum class PlugInFailureStyle {
    // Any exception: "Unhandled Exception", status 500, nothing logged.
    UnhandledException,
    // A standard exception: its text logged and replied, status 500;
    // anything else: "Unhandled Exception" logged and replied, status 500.
    LogWhat,
    // A standard exception: "Error:\n" and its text logged and replied,
    // status 500; anything else: "Unhandled Exception" logged and replied.
    ErrorText500,
    // The client register: "Error:\n" and the text logged and replied with
    // status 200; anything else: "Error:\nUnhandled Exception in
    // ClientRegisterPlugIn", status 200.
    ClientRegister200,
};

using PlugInHandler = std::function<void(ClientWriter& writer, PlugInLogFunctor* log)>;

// Runs one request: see above. logPrefix null: no log functor. Never throws.
void RunPlugInRequestFrame(HTTPPlugInInterface& request, const char* logPrefix, PlugInFailureStyle style,
                           const PlugInHandler& handler) noexcept;

// Thrown by a handler running on the connection manager's thread, before it
// has written anything, to give the request to a thread of its own (its reply
// would be too long to hold there whole).
class PlugInRequestHandedBack {};

// As RunPlugInRequestFrame, for a handler run on the connection manager's
// thread inside Launch: false, with nothing written and no Finish, when the
// handler handed the request back. Never throws.
bool RunPlugInRequestFrameHere(HTTPPlugInInterface& request, const char* logPrefix, PlugInFailureStyle style,
                               const PlugInHandler& handler) noexcept;

// Answers the exception in flight by the style (call inside a catch block).
// An exception while answering is dropped.
void AnswerPlugInFailure(ClientWriter& writer, PlugInLogFunctor* log, PlugInFailureStyle style) noexcept;

// A plug-in whose Launch starts a detached thread that runs Serve in the
// frame above.
class RootServerPlugIn : public HTTPPlugIn {
public:
    // path: the registered "cgi-bin" path; logPrefix null: no log functor.
    RootServerPlugIn(const char* path, const char* logPrefix, PlugInFailureStyle style);

    // Starts the request thread and returns at once; a failure to start the
    // thread goes back to the connection.
    void Launch(HTTPPlugInInterface& request) override;

    const char* GetLogPrefix() const { return logPrefix_; }

protected:
    // The request's work on its own thread: call the handler.
    virtual void Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor* log) = 0;

private:
    const char* logPrefix_;
    PlugInFailureStyle style_;
};
