#pragma once
// How a GetPost caller stops a request. The waiting thread polls ShouldStop
// between waits for the worker (each cut short when the worker is done); the
// worker asks IsStopRequested after a network or file failure, to report the
// failure as a stop.

#include <functional>

class GetStopFunctor {
public:
    // Asked by the worker after a failure; false in the base.
    virtual bool IsStopRequested();
    // Polled by the waiting thread; forwards to IsStopRequested in the base.
    virtual bool ShouldStop();
    virtual ~GetStopFunctor();
};

// Wraps a plain stop function (true: stop now), or none, which never stops.
class GetStopAdapter : public GetStopFunctor {
public:
    explicit GetStopAdapter(std::function<bool()> stop = {}) : stop_(std::move(stop)) {}

    bool ShouldStop() override;

private:
    std::function<bool()> stop_;
};
