/*
 * Answers the demo requests, each on a detached thread of its own, so Launch returns at once and
 * the reply is written later. Whether the reply succeeds or fails, the thread ends by finishing
 * the request, which it uses by reference until then.
 */
#include "DemoPlugIns.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "Sharewell/HTTP/Reply/ClientReply.h"
#include "Sharewell/HTTP/Server/HTTPClientWriter.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Log/LogRateLimit.h"
#include "Sharewell/Threads/ThreadStarter.h"

namespace {

void FinishQuietly(HTTPPlugInInterface& request) {
    try {
        request.Finish();
    } catch (const HTTPPlugInAbortException&) {
        // The client left before the reply ended; nobody waits for it.
    }
}

// Called while a request's failure is being handled.
void LogFailedRequest(const char* plugIn) {
    // One limit for both plug-ins and all their threads, since a static local exists once.
    static LogRateLimit limit;
    LogIgnoredFailure(limit, std::string("Could not answer a request of the demo plug-in ") + plugIn);
}

}  // namespace

DemoEchoPlugIn::DemoEchoPlugIn() : HTTPPlugIn("cgi-bin\\demo\\echo") {}

void DemoEchoPlugIn::Launch(HTTPPlugInInterface& request) {
    StartDetachedThread([&request] {
        try {
            HTTPClientWriter writer(request);
            std::string text = std::string(request.GetMethod()) + " " + request.GetURL().ToString() + "\n";
            char buffer[16384];
            std::size_t got = 0;
            while (writer.Read(buffer, sizeof buffer, got) && got > 0) text.append(buffer, got);
            // The reply is sent only after the whole request body was read into memory.
            WritePlainTextResponse(writer, text, 200);
        } catch (...) {
            LogFailedRequest("echo");
        }
        FinishQuietly(request);
    });
}

DemoSlowPlugIn::DemoSlowPlugIn() : HTTPPlugIn("cgi-bin\\demo\\slow") {}

void DemoSlowPlugIn::Launch(HTTPPlugInInterface& request) {
    // Counted before the thread exists, so IsStopped cannot report true while a request is about
    // to start.
    ++running_;
    StartDetachedThread([this, &request] {
        try {
            const std::string url = request.GetURL().ToString();
            long ms = 1000;
            if (const std::size_t at = url.find("ms="); at != std::string::npos)
                ms = std::strtol(url.c_str() + at + 3, nullptr, 10);
            // A value without digits reads as 0, a negative one becomes 0, and 90000 becomes
            // 60000; the default of 1000 holds only when "ms=" is absent.
            ms = ms < 0 ? 0 : (ms > 60000 ? 60000 : ms);
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            // Sleeps in short steps so that an abort or Stop is noticed after about 5 ms, not
            // after the full wait.
            while (std::chrono::steady_clock::now() < end && !request.IsAborted() && !stopping_)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            HTTPClientWriter writer(request);
            WritePlainTextResponse(writer, "slept " + std::to_string(ms) + " ms\n", 200);
        } catch (...) {
            LogFailedRequest("slow");
        }
        FinishQuietly(request);
        // Comes last, because a count of 0 tells IsStopped that no request is still at work.
        --running_;
    });
}
