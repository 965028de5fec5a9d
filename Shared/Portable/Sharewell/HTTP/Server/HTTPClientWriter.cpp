/*
 * Forwards a handler's calls to its request; Write and Read turn an abort exception into false,
 * while CheckAbort and PollInput let exceptions reach the caller.
 */
#include "Sharewell/HTTP/Server/HTTPClientWriter.h"

#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"

bool HTTPClientWriter::Write(const void* data, std::size_t length) {
    const char* next = static_cast<const char*>(data);
    try {
        while (length > 0) {
            const std::size_t taken = request_.Write(next, length);
            next += taken;
            length -= taken;
            // If 4 of 10 bytes were taken, 6 remain and output is polled before the next try;
            // after the last byte there is no poll.
            if (length > 0) request_.PollOutput();
        }
    } catch (const HTTPPlugInAbortException&) {
        // Earlier rounds may already have handed over bytes, so false does not mean that nothing
        // was taken.
        return false;
    } catch (const HTTPPlugInTimeoutException&) {
        return false;
    }
    return true;
}

bool HTTPClientWriter::Read(void* buffer, std::size_t length, std::size_t& bytesRead) {
    bytesRead = 0;
    try {
        return request_.Read(MutableData(static_cast<char*>(buffer), length), bytesRead);
    } catch (const HTTPPlugInAbortException&) {
        return false;
    }
}

void HTTPClientWriter::Report(int, const char*) {}

void HTTPClientWriter::CheckAbort() { request_.CheckAbort(); }

void HTTPClientWriter::PollInput() { request_.PollOutput(); }

bool HTTPClientWriter::IsAborted() const { return request_.IsAborted(); }
