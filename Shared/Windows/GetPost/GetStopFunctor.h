#pragma once
// How a GetPost caller stops a request. The waiting thread polls ShouldStop
// (and, when ShouldPumpMessages says so, keeps its message queue moving
// instead of sleeping); the worker asks IsStopRequested after a network or
// file failure, to report the failure as a stop.

#include <functional>

class GetStopFunctor {
public:
    // Asked by the worker after a failure; false in the base.
    virtual bool IsStopRequested();
    // Polled by the waiting thread; forwards to IsStopRequested in the base.
    virtual bool ShouldStop();
    // True: the waiting thread dispatches its messages instead of sleeping.
    virtual bool ShouldPumpMessages();
    virtual ~GetStopFunctor();
};

// Wraps a plain stop function (true: stop now), or none, which never stops.
// A caller that gives a function keeps its messages flowing while it waits.
class GetStopAdapter : public GetStopFunctor {
public:
    explicit GetStopAdapter(std::function<bool()> stop = {}) : stop_(std::move(stop)) {}

    bool ShouldStop() override;
    bool ShouldPumpMessages() override;

private:
    std::function<bool()> stop_;
};
