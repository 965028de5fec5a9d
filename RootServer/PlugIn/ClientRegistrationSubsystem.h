#pragma once
// What the client register's plug-in asks of client registration: one
// request at a time on the request threads, the registration list's periodic
// writing (the plug-in lets one request thread write at a time, at most once
// per period), the notification passes that the plug-in's background
// worker runs one after another until the service stops, and, on a relay,
// its registration with its parent, which a second worker repeats.

#include <cstdint>

#include "Sharewell/Base/Stringy.h"

class ClientWriter;
class GenericFunctor;
class GetStopFunctor;

struct ClientRegisterCall {
    // The reply goes here; the request body is read through it.
    ClientWriter& writer;
    const Stringy& url;
    const char* method;
    // IPv4, most significant byte first.
    std::uint32_t clientAddress;
    // The "User-Agent" header; null when absent.
    const char* userAgent;
    // The agent a relay names for the registration it passes on (the header
    // x-vnt-relayed-for); null when absent.
    const char* relayedFor;
    // The Content-Length; 0 when absent.
    std::int64_t contentLength;
    // One status line per text, with the plug-in's prefix and the URL.
    const GenericFunctor& log;
    // Stops outgoing transfers once the request's connection has gone.
    GetStopFunctor& stop;
};

class ClientRegistrationSubsystem {
public:
    virtual ~ClientRegistrationSubsystem() = default;

    // Answers one request (any number at a time). An exception escaping it
    // becomes the plug-in's reply: "Error:\n" and its text, status 200.
    virtual void ServeRegistration(const ClientRegisterCall& request) = 0;
    // Writes the registration list to its file; throws on failure.
    virtual void WriteRegistrationList() = 0;
    // How many seconds at least lie between two list writes.
    virtual std::uint32_t RegistrationListWritePeriod() = 0;
    // One pass of client notification; throws on failure (the worker then
    // pauses up to ten seconds and goes on).
    virtual void RunNotificationPass() = 0;
    // Registers this server with its parent when it runs as a relay below
    // one; returns the seconds until the next registration is due (the
    // worker looks again then, also on a server without a parent, whose
    // settings may give it one). Failures are logged, not thrown.
    virtual std::uint32_t RegisterWithParent() = 0;
};
