#pragma once
// The plug-ins of site gathering and download mirroring: the gather-mirror
// commands (old and new form), the download-mirror requests and the gather
// command that agents and relays send. Each serves its requests through its
// subsystem's slot of the process-wide RootServerSubsystems.

#include <string>

#include "RootServer/PlugIn/PlugInRequestFrame.h"
#include "RootServer/PlugIn/RootServerSubsystems.h"
#include "Sharewell/Threads/WorkerPool.h"

class VNTGatherMirrorNewPlugIn : public RootServerPlugIn {
public:
    explicit VNTGatherMirrorNewPlugIn(const RootServerSubsystems& subsystems);

protected:
    void Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor* log) override;

private:
    const RootServerSubsystems& subsystems_;
};

// Its Start starts the gather service (which loads the gather state and starts
// its thread); Stop and IsStopped ask the gather service. Without site gathering in this
// server there is nothing to start and the plug-in counts as stopped.
class VNTGatherMirrorPlugIn : public RootServerPlugIn {
public:
    explicit VNTGatherMirrorPlugIn(const RootServerSubsystems& subsystems);

    // Agents' gather requests are many and short: one without a body is
    // answered at once on the connection manager's thread (the trip to a
    // worker and back cost more than most replies); a long listing, or a
    // request with a body, runs on threads kept for them.
    void Launch(HTTPPlugInInterface& request) override;
    void Start() override;
    void Stop() override;
    bool IsStopped() override;

protected:
    void Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor* log) override;

private:
    void ServeCommand(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor* log,
                      bool onConnectionThread);

    const RootServerSubsystems& subsystems_;
    // Last, so that it is emptied and joined before the rest goes.
    WorkerPool workers_;
};

class VNTMirrorRequestPlugIn : public RootServerPlugIn {
public:
    explicit VNTMirrorRequestPlugIn(const RootServerSubsystems& subsystems);

    // Start and stop the download mirror's work with the service.
    void Start() override;
    void Stop() override;
    bool IsStopped() override;

protected:
    void Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor* log) override;

private:
    const RootServerSubsystems& subsystems_;
};

class VNGatherPlugIn : public RootServerPlugIn {
public:
    explicit VNGatherPlugIn(const RootServerSubsystems& subsystems);

protected:
    void Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor* log) override;

private:
    const RootServerSubsystems& subsystems_;
};

// The header of the dash form ("x-vantrel-directory"), or, when it is absent,
// of the underscore form; null when neither is present.
const char* GetHeaderOfEitherForm(HTTPPlugInInterface& request, const char* dashName);

// The five headers of a gather-mirror request (absent ones empty).
GatherHeaderRecord ReadGatherHeaderRecord(HTTPPlugInInterface& request);

// The gather-mirror command of a request URL: its path's last segment,
// URL-decoded and lower-cased, when that is "-version", "-rootversion" or
// "-siteversion"; "-vntgather" otherwise.
std::string GatherMirrorCommand(const std::string& url);

// The site name of a gather request: the last segment of the URL's path,
// URL-decoded.
std::string GatherSiteName(const std::string& url);
// The request URL's query, or "" when it has none.
std::string GatherQueryText(const std::string& url);
