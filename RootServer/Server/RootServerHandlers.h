#pragma once
// Where the plug-ins find the work behind their requests when that work
// belongs to the client-registration, mirror, propagation and gathering
// code. Those subsystems install their entry points here at start-up; an
// entry that is not installed makes its plug-in answer with its standard
// failure reply and log that the function is not available in this server.

#include <cstdint>
#include <functional>
#include <string>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/Stringy.h"

class ClientWriter;
class DataReceiver;
class GenericFunctor;
class GetStopFunctor;
class HTTPPlugInInterface;
class PlugInLogFunctor;

// The five request headers a gather-mirror request carries, in this order.
struct GatherHeaderRecord {
    std::string siteVersion;
    std::string valid;
    std::string directory;
    std::string userAgent;
    std::string lastServerDate;
};

// A plug-in was asked for work whose code this server does not hold.
class PlugInHandlerUnavailable : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

struct RootServerHandlers {
    // (writer, URL, method, content length, log)
    std::function<void(ClientWriter&, const Stringy&, const char*, std::int64_t, GenericFunctor&)> gatherMirrorNew;
    // (writer, command, header record, URL, method, log)
    std::function<void(ClientWriter&, const std::string&, const GatherHeaderRecord&, const Stringy&, const char*,
                       GenericFunctor&)>
        gatherMirror;
    // (writer, URL, method, User-Agent, content length, log)
    std::function<void(ClientWriter&, const Stringy&, const char*, const char*, std::int64_t, GenericFunctor&)>
        mirrorRequest;
    // (writer, site name, query, site version, valid, directory, User-Agent); absent headers are null.
    std::function<void(ClientWriter&, const std::string&, const std::string&, const char*, const char*, const char*,
                       const char*)>
        gather;
    // (writer, reply receiver, method, content length): the whole reply goes
    // into the receiver in the form of a CGI program's output.
    std::function<void(ClientWriter&, DataReceiver&, const char*, std::int64_t)> propagation;
    // For a gather path that is a distributed-server site URL of this very
    // server: the name of the real site it stands for; "" otherwise.
    std::function<std::string(const std::string&)> localHASiteName;
    // The folder holding one subdirectory per propagation transaction.
    std::function<std::string()> propagationTransactionFolder;

    // (writer, request, log, stop functor): one client-register request.
    std::function<void(ClientWriter&, HTTPPlugInInterface&, GenericFunctor&, GetStopFunctor&)> clientRegister;
    // Writes the registration list to its file; throws on failure.
    std::function<void()> writeRegistrationList;
    // RegistrationListWritePeriod in seconds (300 when not installed).
    std::function<std::uint32_t()> registrationListWritePeriod;
    // One pass of the client register's background work; throws on failure.
    std::function<void()> clientNotificationPass;

    // (writer, method, URL, log): one ranged file upload.
    std::function<void(ClientWriter&, const char*, const Stringy&, const PlugInLogFunctor&)> postFile;

    // The gather service: load its state, run its thread body, ask it to
    // stop, and tell whether it has stopped.
    std::function<void()> loadGatherState;
    std::function<void()> runGatherService;
    std::function<void()> stopGatherService;
    std::function<bool()> isGatherServiceStopped;
};

// The process-wide table; entries are installed before the service starts.
RootServerHandlers& GetRootServerHandlers();

// Logs "<what> is not available in this server." through the log (when
// given) and throws PlugInHandlerUnavailable with that text.
[[noreturn]] void ThrowHandlerUnavailable(const char* what, GenericFunctor* log);
