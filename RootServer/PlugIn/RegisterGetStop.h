#pragma once
// The stop test of a client-register request's outgoing transfers: stop once
// the request's own connection has gone.

#include "Windows/GetPost/GetStopFunctor.h"

class HTTPPlugInInterface;

class RegisterGetStop : public GetStopFunctor {
public:
    // The request must outlive the functor.
    explicit RegisterGetStop(HTTPPlugInInterface& request) : request_(request) {}

    bool IsStopRequested() override;
    bool ShouldStop() override;

private:
    HTTPPlugInInterface& request_;
};
