// Out-of-line destructors of the server's interfaces.

#include "Sharewell/HTTP/Server/ConnectionHooks.h"
#include "Sharewell/HTTP/Server/RequestLog.h"
#include "Sharewell/HTTP/Server/TransferThrottle.h"

TransferThrottle::~TransferThrottle() = default;
RequestLogSink::~RequestLogSink() = default;

ConnectionHooks::~ConnectionHooks() = default;

// The base version adds no head lines.
void ConnectionHooks::ResponseStarting(HTTPConnection&, std::string*) {}

// Reports zero bytes taken, whatever arrives; TestHooks, which keeps them, returns data.size()
// instead.
std::size_t ConnectionHooks::ReceivedWhileResponding(HTTPConnection&, ConstData) { return 0; }

void ConnectionHooks::ResponseEnded(HTTPConnection&, bool) {}
