#pragma once
// What the propagation server's plug-in (cgi-bin\VNPropServer\VNPropServer.exe)
// asks of propagation: one request at a time, answered in the form of a CGI
// program's output, and the folder of its transactions, whose stale lock
// files the plug-in removes on its first request.

#include <cstdint>
#include <string>

class ClientWriter;
class DataReceiver;

struct PropagationRequest {
    // The request body is read through it.
    ClientWriter& writer;
    // The whole reply goes here: header lines, an empty line, the body. The
    // plug-in adds the status line, the date and the Content-Length.
    DataReceiver& reply;
    const char* method;
    // The Content-Length; 0 when absent.
    std::int64_t contentLength;
};

class PropagationSubsystem {
public:
    virtual ~PropagationSubsystem() = default;

    // An exception escaping it becomes "Unhandled Exception", status 500.
    virtual void ServePropagation(const PropagationRequest& request) = 0;
    // The folder holding one subdirectory per propagation transaction.
    virtual std::string TransactionFolder() = 0;
};
