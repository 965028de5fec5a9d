#pragma once
// The plug-ins of the demo server.
//
//   /cgi-bin/demo/echo   answers "<method> <URL>" and a line, then the request
//                        body, as text/plain
//   /cgi-bin/demo/slow   waits ms milliseconds (query "?ms=N", default 1000,
//                        at most 60000), then answers "slept N ms"; ends early
//                        when the client goes or the server stops

#include <atomic>

#include "Sharewell/HTTP/Server/HTTPPlugIn.h"

class DemoEchoPlugIn : public HTTPPlugIn {
public:
    DemoEchoPlugIn();
    void Launch(HTTPPlugInInterface& request) override;
};

class DemoSlowPlugIn : public HTTPPlugIn {
public:
    DemoSlowPlugIn();
    void Launch(HTTPPlugInInterface& request) override;
    void Stop() override { stopping_ = true; }
    bool IsStopped() override { return running_ == 0; }

private:
    std::atomic<bool> stopping_{false};
    std::atomic<int> running_{0};
};
