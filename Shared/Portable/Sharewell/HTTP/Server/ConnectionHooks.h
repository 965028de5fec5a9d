#pragma once
// Hooks for the layers that sit on every connection of a protocol whatever
// connection class serves it: transfer throttling and the client's back
// channel. The protocol holds at most one (HTTPProtocol::SetConnectionHooks);
// it is called on the connection manager's thread.

#include <cstddef>
#include <string>

#include "Sharewell/Base/ConstData.h"

class HTTPConnection;

class ConnectionHooks {
public:
    virtual ~ConnectionHooks();

    // A response is about to go out for the connection's current request
    // (GetRequest). It may put a throttle on the connection
    // (SetTransferThrottle) and, for heads the server builds itself (files
    // and errors), append header lines ending in CR LF to *headLines; for a
    // plug-in's response, which the plug-in writes whole, headLines is null.
    virtual void ResponseStarting(HTTPConnection& connection, std::string* headLines);
    // Bytes from the client while the response is under way (a back
    // channel); returns how many it consumed. The rest stay for the next
    // request (dropped when the connection ends with the response).
    virtual std::size_t ReceivedWhileResponding(HTTPConnection& connection, ConstData data);
    // The response has ended, in full or because the connection broke.
    virtual void ResponseEnded(HTTPConnection& connection, bool completed);
};
